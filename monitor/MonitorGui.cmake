# Korvalis, the windows: application, frame, document, dialogs, form view and panels. The
# program target is Korvalis; korva_monitor_gui holds everything but main() for the tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(korva_monitor_gui STATIC
    AboutDlg.cpp
    BottomUpImage.cpp
    ColorMapPanel.cpp
    ConnectDlg.cpp
    DialogFont.cpp
    DialogRunner.cpp
    ElidingLabel.cpp
    FormScroller.cpp
    IntegerField.cpp
    KorvaDoc.cpp
    KorvaView.cpp
    KorvaViewForm.cpp
    KorvalisApp.cpp
    LegendLabel.cpp
    LineList.cpp
    LinkStatusBar.cpp
    LinkWatch.cpp
    MainFrame.cpp
    PanelShade.cpp
    PhotoPanel.cpp
    RadarPanel.cpp
    RecentFileList.cpp
    Resources.cpp
    SearchingDlg.cpp
    StopSignals.cpp
    TabStopDelegate.cpp
    VoiceNameSearch.cpp
    SessionReportSave.cpp
    resources/korvalis.qrc
)
set_target_properties(korva_monitor_gui PROPERTIES AUTOMOC ON AUTORCC ON)
korva_defaults(korva_monitor_gui)
target_link_libraries(korva_monitor_gui PUBLIC
    korva_monitor_core korva_monitor_record korva_monitor_poll korva_link korva_frames
    korva_picture korva_audio
    korva_platform
    Qt6::Widgets)

add_executable(Korvalis main.cpp)
korva_defaults(Korvalis)
target_link_libraries(Korvalis PRIVATE korva_monitor_gui)

# The sample voice name file goes beside the program, where the demo runs it.
configure_file(KORVADAT.INI ${CMAKE_CURRENT_BINARY_DIR}/KORVADAT.INI COPYONLY)
