// Guards the session report's text and its proposed file name.
#include <gtest/gtest.h>

#include "monitor/core/SessionReport.h"

namespace {

// Fills a SessionReport by hand and checks the text FormatSessionReport builds from it, first
// whole and then, for a session that never connected, in the parts that differ. At turns calendar
// numbers into a std::tm, which counts years from 1900 and months from 0, so the tests can state
// dates as they read. Such a moment supplies the report's date line and, through
// ProposedReportName, the file name.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return when;
}

}  // namespace

TEST(SessionReport, HeaderThenEachListUnderItsHeadingWithLinesUntouched) {
    SessionReport report;
    report.address = "192.168.0.7";
    report.connected = true;
    // The report adds the ERF- prefix itself.
    report.stickCode = "210AW01E";
    report.robotSoftware = "2.52";
    report.programVersion = "1.2.3";
    report.when = At(2026, 3, 4, 5, 6, 7);
    // The leading space of the second line has to survive, since lines are copied without
    // trimming.
    report.eventLog = {"Connected to '192.168.0.7'", " memory stick ERF-210AW01E",
                       "VOICE  sub=FAV:9"};
    report.voiceCommands = {"VCmd#9 Take a photo", "VCmd#5 ?? 5 ?? - SCOLD"};
    report.dictionary = {"photo 9 (0)", "\xc3\xa9t\xc3\xa9 3 (-2)"};  // UTF-8 passes through
    report.moods = {"Joy\tMed\tAppetite\tHigh"};
    EXPECT_EQ(FormatSessionReport(report),
              "Korvalis session report\n"
              "Robot address: 192.168.0.7 (connected)\n"
              "Memory stick: ERF-210AW01E\n"
              "Robot software: 2.52\n"
              "Korvalis version: 1.2.3\n"
              "Date: 2026-03-04 05:06:07\n"
              "\nEvent log\n---------\n"
              "Connected to '192.168.0.7'\n memory stick ERF-210AW01E\nVOICE  sub=FAV:9\n"
              "\nVoice commands\n--------------\n"
              "VCmd#9 Take a photo\nVCmd#5 ?? 5 ?? - SCOLD\n"
              "\nVoice dictionary\n----------------\n"
              "photo 9 (0)\n\xc3\xa9t\xc3\xa9 3 (-2)\n"
              "\nMoods\n-----\n"
              "Joy\tMed\tAppetite\tHigh\n");
}

TEST(SessionReport, NeverConnectedSaysSoAndEmptyListsKeepTheirHeadings) {
    // The connected flag, stick code and robot software stay at their defaults, which must read as
    // not connected and unknown.
    SessionReport report;
    report.address = "10.0.1.100";
    report.programVersion = "1.2.3";
    report.when = At(2026, 12, 31, 23, 59, 58);
    const std::string text = FormatSessionReport(report);
    EXPECT_NE(text.find("Robot address: 10.0.1.100 (not connected)\n"
                        "Memory stick: unknown\nRobot software: unknown\n"),
              std::string::npos);
    // With no entries, the blank line before the next heading follows the dashes directly.
    EXPECT_NE(text.find("\nEvent log\n---------\n\nVoice commands\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nMoods\n-----\n"));
}

TEST(SessionReport, ProposedNameCarriesTheMomentWithLeadingZeros) {
    EXPECT_EQ(ProposedReportName(At(2026, 1, 2, 3, 4, 5)), "Korvalis-20260102-030405.txt");
    EXPECT_EQ(ProposedReportName(At(2026, 12, 31, 23, 59, 58)), "Korvalis-20261231-235958.txt");
}
