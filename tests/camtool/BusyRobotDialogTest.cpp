// Guards the dialog's commands against a busy or hostile robot: one that floods the link after
// its hellos (each command still ends when Escape is held) and one that sends far more sound
// than real time (the preview keeps at most four seconds of it and closes soon after Escape).
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <cstdio>

#include "avi/AviWriter.h"
#include "camtool/CompressorDialog.h"
#include "link/Protocol.h"
#include "tests/camtool/DialogFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStopAfterMs = 700;
// Escape to the button's return: one pass (at most a couple of link time-outs) and the close.
constexpr double kEndsWithinSeconds = 8.0;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class BusyRobotDialogTest : public LumivorDialogTest {
protected:
    void TearDown() override {
        (void)Dialog().Session().Writer().Close();
        LumivorDialogTest::TearDown();
    }

    // Clicks the button with Escape held after stopAfterMs; seconds from Escape to the return.
    double ClickAndStop(const char* button, int stopAfterMs = kStopAfterMs) {
        Clock::time_point held{};
        QTimer::singleShot(stopAfterMs, m_stopKey.Target(), [&] {
            held = Clock::now();
            HoldStopKey();
        });
        Control<QPushButton>(button)->click();
        return held == Clock::time_point{} ? -1.0 : SecondsSince(held);
    }
};

TEST_F(BusyRobotDialogTest, EveryCommandEndsOnEscapeWhileTheRobotFloodsTheLink) {
    SimOptions options;
    options.flood = true;
    StartSim(options);
    Control<QCheckBox>("audioCheck")->setChecked(true);  // sound too: its request meets the flood
    Edit("aviFileName")->setText(QString::fromStdString(m_dir + "/flood.avi"));
    Dialog().SetCompressorChooser([] { return std::optional(CompressorChoice{}); });
    const struct {
        const char* name;
        const char* button;
    } commands[] = {{"Preview", "previewButton"},
                    {"Test LAN", "testLanButton"},
                    {"Start Capture", "captureButton"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const int connections = m_sim->ConnectionsServed();
        const double seconds = ClickAndStop(command.button);
        ReleaseStopKey();
        EXPECT_GE(seconds, 0.0) << "ended before Escape";
        EXPECT_LT(seconds, kEndsWithinSeconds);
        std::printf("[ figures  ] %s against a flood: %.2f s from Escape to its end\n",
                    command.name, seconds);
        EXPECT_EQ(m_sim->ConnectionsServed(), connections + 1) << "the command never connected";
        EXPECT_FALSE(Dialog().Session().Link().IsOpen());
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
}

TEST_F(BusyRobotDialogTest, PreviewPlaysAtMostFourSecondsOfARobotsFloodOfSound) {
    SimOptions options;
    options.soundChunksPerReply = kAudioMaxChunks;  // 320 ms of sound every pass
    StartSim(options);
    Control<QCheckBox>("audioCheck")->setChecked(true);
    Control<QRadioButton>("colourNone")->setChecked(true);  // no maps: many passes a second
    int mostQueued = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { mostQueued = std::max(mostQueued, RobotAudio::QueuedCount()); });
    watch.start(10);
    // 3 s of passes bring far more than 4 s of sound (every pass brings 320 ms).
    const double closing = ClickAndStop("previewButton", 3000);
    watch.stop();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    EXPECT_LE(mostQueued, RobotAudio::kPreviewQueueLimit + 1);
    EXPECT_GT(RobotAudio::DroppedChunks(), 0) << "the robot sent more than four seconds";
    // What was queued (at most 4 s) plays out before the window goes, and no more.
    EXPECT_LT(closing, 4.0 + 3.0);
    std::printf(
        "[ figures  ] preview against 10 sound chunks a pass: %lld chunks dropped, at most "
        "%d queued, %.2f s from Escape to the window gone\n",
        RobotAudio::DroppedChunks(), mostQueued, closing);
    EXPECT_EQ(RobotAudio::QueuedCount(), 0);
}

}  // namespace
