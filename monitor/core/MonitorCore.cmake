# The monitor's Qt-free logic: event lines, sequence check, voice and mood lines, radar feed
# and geometry, colour-map pictures and the software check. Also fuzzed and run under the
# sanitizers.
add_library(korva_monitor_core STATIC
    core/SemData.cpp
    core/SemDataTables.cpp
    core/SequenceCheck.cpp
    core/VoiceLines.cpp
    core/VoiceNames.cpp
    core/MoodStore.cpp
    core/RadarFeed.cpp
    core/RadarGeometry.cpp
    core/ColorMapPicture.cpp
    core/SoftwareCheck.cpp
    core/KorvalisOptions.cpp
    core/VoiceNameFile.cpp
    core/SessionReport.cpp
    core/LinkFigures.cpp
    core/LinkHealth.cpp
    core/LinkLossRule.cpp
    core/ReconnectSchedule.cpp
    core/ConnectFailure.cpp
    core/StatusText.cpp
    core/StatusBarFit.cpp
    core/WindowFit.cpp
)
korva_defaults(korva_monitor_core)
target_link_libraries(korva_monitor_core PUBLIC korva_link korva_platform_core)

# The session recording: the link's replies and what the monitor showed, into an MCAP file.
add_library(korva_monitor_record STATIC core/SessionMessages.cpp core/SessionRecording.cpp)
korva_defaults(korva_monitor_record)
target_link_libraries(korva_monitor_record PUBLIC korva_monitor_core korva_record korva_audio_core)

# The poll's exchanges and the thread that runs them, away from the window.
find_package(Threads REQUIRED)
add_library(korva_monitor_poll STATIC core/PollExchanges.cpp core/ReplyCapture.cpp)
korva_defaults(korva_monitor_poll)
target_link_libraries(korva_monitor_poll PUBLIC korva_link korva_frames korva_audio_core
    korva_platform_core)

# The monitor's engine: link, worker, poll, recording and the results for its listeners.
add_library(korva_monitor_session STATIC core/MonitorSession.cpp)
korva_defaults(korva_monitor_session)
target_link_libraries(korva_monitor_session PUBLIC korva_monitor_core korva_monitor_record
    korva_monitor_poll korva_picture korva_audio korva_platform_core)

# The live view's listener: the session's messages to the viewers that subscribed.
add_library(korva_monitor_live STATIC core/LiveFeed.cpp)
korva_defaults(korva_monitor_live)
target_link_libraries(korva_monitor_live PUBLIC korva_monitor_record korva_live_core)
