# The monitor's Qt-free logic: event lines, sequence check, voice and mood lines, radar feed
# and geometry, colour-map pictures and the software check. Also fuzzed and run under the
# sanitizers.
add_library(korva_monitor_core STATIC
    SemData.cpp
    SemDataTables.cpp
    SequenceCheck.cpp
    VoiceLines.cpp
    MoodStore.cpp
    RadarFeed.cpp
    RadarGeometry.cpp
    ColorMapPicture.cpp
    SoftwareCheck.cpp
    KorvalisOptions.cpp
    VoiceNameFile.cpp
    SessionReport.cpp
    LinkFigures.cpp
    LinkHealth.cpp
    ReconnectSchedule.cpp
    ConnectFailure.cpp
    StatusText.cpp
    WindowFit.cpp
)
korva_defaults(korva_monitor_core)
target_link_libraries(korva_monitor_core PUBLIC korva_link korva_platform_core)

# The session recording: the link's replies and what the monitor showed, into an MCAP file.
add_library(korva_monitor_record STATIC SessionRecording.cpp)
korva_defaults(korva_monitor_record)
target_link_libraries(korva_monitor_record PUBLIC korva_monitor_core korva_record korva_audio_core)

# The poll's exchanges and the thread that runs them, away from the window.
find_package(Threads REQUIRED)
add_library(korva_monitor_poll STATIC LinkWorker.cpp PollExchanges.cpp ReplyCapture.cpp)
korva_defaults(korva_monitor_poll)
target_link_libraries(korva_monitor_poll PUBLIC korva_link korva_frames korva_audio_core
    Threads::Threads)
