/*
 * Builds the report as one string, header lines first and then four sections of the same shape.
 * The report and the two proposed file names share the date and time helpers, which take the
 * separator as an argument: the report passes dashes and colons, the file names pass empty
 * strings.
 */
#include "monitor/core/SessionReport.h"

namespace {

// Fixed-width numbers, so the result never depends on the locale.
std::string Digits(int value, int width) {
    std::string text = std::to_string(value);
    // Pads on the left and never cuts: 7 at width 2 gives "07", while 123 stays "123". The sizes
    // are compared before subtracting because the unsigned difference would otherwise wrap to a
    // huge count.
    return std::string(text.size() < static_cast<std::size_t>(width)
                           ? static_cast<std::size_t>(width) - text.size()
                           : 0,
                       '0') +
           text;
}

std::string DateText(const std::tm& when, const char* separator) {
    // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 reads 2024
    // and 01.
    return Digits(when.tm_year + 1900, 4) + separator + Digits(when.tm_mon + 1, 2) + separator +
           Digits(when.tm_mday, 2);
}

std::string TimeText(const std::tm& when, const char* separator) {
    return Digits(when.tm_hour, 2) + separator + Digits(when.tm_min, 2) + separator +
           Digits(when.tm_sec, 2);
}

void AppendSection(std::string& out, const char* heading, const std::vector<std::string>& lines) {
    const std::string title(heading);
    // The underline has one dash for each byte of the heading. A section without lines still shows
    // its heading.
    out += '\n' + title + '\n' + std::string(title.size(), '-') + '\n';
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
}

}  // namespace

std::string FormatSessionReport(const SessionReport& report) {
    std::string out = "Korvalis session report\n";
    out += "Robot address: " + report.address +
           (report.connected ? " (connected)" : " (not connected)") + '\n';
    out += "Memory stick: " +
           (report.stickCode.empty() ? std::string("unknown") : "ERF-" + report.stickCode) + '\n';
    out += "Robot software: " +
           (report.robotSoftware.empty() ? std::string("unknown") : report.robotSoftware) + '\n';
    out += "Korvalis version: " + report.programVersion + '\n';
    out += "Date: " + DateText(report.when, "-") + ' ' + TimeText(report.when, ":") + '\n';
    AppendSection(out, "Event log", report.eventLog);
    AppendSection(out, "Voice commands", report.voiceCommands);
    AppendSection(out, "Voice dictionary", report.dictionary);
    AppendSection(out, "Moods", report.moods);
    return out;
}

std::string ProposedReportName(const std::tm& when) {
    return "Korvalis-" + DateText(when, "") + '-' + TimeText(when, "") + ".txt";
}

std::string ProposedRecordingName(const std::tm& when) {
    return "Korvalis-" + DateText(when, "") + '-' + TimeText(when, "") + ".mcap";
}
