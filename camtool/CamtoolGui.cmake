# Lumivor's windows: the dialog, status window, preview window and compressor dialog (a
# library, so widget tests use them), and the program.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(korva_camtool_gui STATIC
    AviFileName.cpp
    CaptureStatusDlg.cpp
    CompressorDialog.cpp
    DialogCommandUi.cpp
    HeadlessRun.cpp
    LumivorApp.cpp
    LumivorDlg.cpp
    LumivorIcon.cpp
    PreviewWindow.cpp
)
korva_defaults(korva_camtool_gui)
target_link_libraries(korva_camtool_gui PUBLIC korva_camtool_core korva_audio korva_platform
    Qt6::Widgets)

add_executable(Lumivor main.cpp)
korva_defaults(Lumivor)
target_link_libraries(Lumivor PRIVATE korva_camtool_gui)
