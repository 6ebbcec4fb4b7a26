// Guards the running statistics of the LAN test and the capture: counting, the frame-rate
// line from the eleventh picture on, the transfer-rate lines and showing only changes.
#include <gtest/gtest.h>

#include "camtool/CaptureStats.h"
#include "link/RobotLink.h"
#include "tests/camtool/RecordingUi.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives CaptureStats by hand and reads its text back, from LastText or from what RecordingUi
// collected. CountError and Update feed the counts, Update's flag telling whether the pass brought
// a picture, and Reset starts them again. The last test also hands Reset a link to a running
// simulator, so that real fetches supply the bytes behind the transfer-rate lines.
bool HasRateLine(const std::string& text) {
    return text.find("frames per sec") != std::string::npos;
}

TEST(CaptureStats, CountsPicturesAndErrorsAndShowsTheRateFromTheEleventhPicture) {
    RecordingUi ui;
    CaptureStats stats;
    stats.Reset();
    stats.CountError();
    stats.CountError();
    for (int i = 0; i < 10; ++i) {
        stats.Update(ui, true);
    }
    // Equality with the whole text also proves that ten pictures give no rate line yet.
    EXPECT_EQ(stats.LastText(), "captured 10 frames\n(2 errors)\n");
    stats.Update(ui, true);
    const std::string& text = stats.LastText();
    ASSERT_TRUE(HasRateLine(text)) << text;
    // Searching back from position 0 can match only at the start, so this checks the prefix and
    // leaves the varying rate open.
    EXPECT_EQ(text.rfind("captured 11 frames\n(2 errors)\n\n", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST(CaptureStats, PassesWithoutAPictureKeepTheCountAndAreNotShownTwice) {
    RecordingUi ui;
    CaptureStats stats;
    stats.CountError();
    stats.Reset();
    EXPECT_EQ(stats.Errors(), 0) << "a reset starts the errors again";
    stats.Update(ui, false);
    stats.Update(ui, false);
    stats.CountError();
    stats.Update(ui, false);
    // Three updates give two texts: the second would repeat the first, and the error makes the
    // third differ.
    ASSERT_EQ(ui.stats.size(), 2u);
    EXPECT_EQ(ui.stats[0], "captured 0 frames\n(0 errors)\n");
    EXPECT_EQ(ui.stats[1], "captured 0 frames\n(1 errors)\n");
    EXPECT_EQ(stats.Frames(), 0);
}

TEST(CaptureStats, BytesFromTheLinkAddOverallAndPeakLinesBeforeTheRate) {
    RunningSim sim = StartSimOnEphemeralPort();
    ASSERT_TRUE(sim.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(sim.address.data(), sim.port));
    RecordingUi ui;
    CaptureStats stats;
    stats.Reset(&link);
    stats.Update(ui, false);
    EXPECT_EQ(stats.LastText().find("Overall"), std::string::npos) << "no bytes yet";
    std::uint8_t record[31700];
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(link.GetYuv(record));
        stats.Update(ui, true);
    }
    const std::string& text = stats.LastText();
    const std::size_t overall = text.find("\nOverall: ");
    const std::size_t peak = text.find("\nPeak: ");
    const std::size_t rate = text.find("frames per sec");
    // npos is the largest size_t, so a missing later line would still pass the order checks below.
    ASSERT_NE(overall, std::string::npos) << text;
    ASSERT_NE(peak, std::string::npos) << text;
    ASSERT_NE(rate, std::string::npos) << text;
    EXPECT_LT(overall, peak);
    EXPECT_LT(peak, rate);
    EXPECT_NE(text.find(" KB/s\n    ("), std::string::npos) << text;
    EXPECT_NE(text.find(" Mbps)"), std::string::npos) << text;
}

}  // namespace
