# Lumivor's Qt-free logic: set-up, frame pipeline, overlay, preview geometry, window placement,
# connection step, statistics and the command loops. Tests call it directly; the headless mode
# runs on it.
add_library(korva_camtool_core STATIC
    CameraConnection.cpp
    CameraPass.cpp
    CameraSession.cpp
    CameraSetup.cpp
    CaptureCommand.cpp
    CaptureStats.cpp
    CaptureStatsText.cpp
    ColorOverlay.cpp
    FrameCompose.cpp
    HeadlessOptions.cpp
    LanTest.cpp
    PlaceBeside.cpp
    PreviewGeometry.cpp
    RelayedCommandUi.cpp
)
korva_defaults(korva_camtool_core)
target_link_libraries(korva_camtool_core PUBLIC korva_avi korva_link korva_frames korva_picture
    korva_audio_core korva_platform_core)
