#pragma once
// The session report that Save writes: a header naming the robot and the moment, then the
// event log, the voice commands, the dictionary and the moods, each line as the list shows it.

#include <ctime>
#include <string>
#include <vector>

struct SessionReport {
    std::string address;  // dotted
    bool connected = false;
    std::string stickCode;       // empty while never connected
    std::string robotSoftware;   // "2.52"; empty while never connected
    std::string programVersion;  // Korvalis's own
    std::tm when{};              // local time of the report
    std::vector<std::string> eventLog;
    std::vector<std::string> voiceCommands;
    std::vector<std::string> dictionary;
    std::vector<std::string> moods;
};

// The report as UTF-8 text, lines ended by "\n".
[[nodiscard]] std::string FormatSessionReport(const SessionReport& report);

// "Korvalis-YYYYMMDD-HHMMSS.txt" for the given local time.
[[nodiscard]] std::string ProposedReportName(const std::tm& when);
// "Korvalis-YYYYMMDD-HHMMSS.mcap", the name a session recording is proposed under.
[[nodiscard]] std::string ProposedRecordingName(const std::tm& when);
