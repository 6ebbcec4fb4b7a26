# Korvalis, the windows: application, frame, document, dialogs, form view and panels. The
# program target is Korvalis; korva_monitor_gui holds everything but main() for the tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(korva_monitor_gui STATIC
    ui/AboutDlg.cpp
    ui/BottomUpImage.cpp
    ui/ColorMapPanel.cpp
    ui/ConnectDlg.cpp
    ui/DialogFont.cpp
    ui/DialogRunner.cpp
    ui/ElidingLabel.cpp
    ui/FormScroller.cpp
    ui/IntegerField.cpp
    ui/KorvaDoc.cpp
    ui/KorvaView.cpp
    ui/KorvaViewForm.cpp
    ui/KorvalisApp.cpp
    ui/LegendLabel.cpp
    ui/LineList.cpp
    ui/LinkStatusBar.cpp
    ui/LinkWatch.cpp
    ui/LiveShare.cpp
    ui/MainFrame.cpp
    ui/PanelShade.cpp
    ui/PhotoPanel.cpp
    ui/RadarPanel.cpp
    ui/RecentFileList.cpp
    ui/Resources.cpp
    ui/SearchingDlg.cpp
    ui/StopSignals.cpp
    ui/TabStopDelegate.cpp
    ui/VoiceNameSearch.cpp
    ui/SessionReportSave.cpp
    ui/resources/korvalis.qrc
)
set_target_properties(korva_monitor_gui PROPERTIES AUTOMOC ON AUTORCC ON)
korva_defaults(korva_monitor_gui)
target_link_libraries(korva_monitor_gui PUBLIC
    korva_monitor_core korva_monitor_record korva_monitor_poll korva_monitor_session
    korva_monitor_live korva_live_server korva_link
    korva_frames
    korva_picture korva_audio
    korva_platform
    Qt6::Widgets)

add_executable(Korvalis ui/main.cpp)
korva_defaults(Korvalis)
target_link_libraries(Korvalis PRIVATE korva_monitor_gui)

# The sample voice name file goes beside the program, where the demo runs it.
configure_file(KORVADAT.INI ${CMAKE_CURRENT_BINARY_DIR}/KORVADAT.INI COPYONLY)
