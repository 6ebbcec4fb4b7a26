// Guards the capture and LAN test loops against a misbehaving robot: stalls, lengths outside
// every window, random bytes, "nothing yet", closes mid-reply and a robot that dies and comes
// back. No pass outlasts the link's time-outs, no message comes inside a pass, the recording
// keeps every frame written, and the next command works again.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "avi/AviWriter.h"
#include "camtool/CameraConnection.h"
#include "camtool/CameraSession.h"
#include "camtool/CaptureCommand.h"
#include "camtool/CaptureStats.h"
#include "camtool/LanTest.h"
#include "link/Protocol.h"
#include "tests/camtool/AviProbe.h"
#include "tests/integration/camtool/CampaignUi.h"
#include "tests/integration/camtool/SimFaults.h"

namespace {

namespace fs = std::filesystem;

// Selects the command RunCampaign drives. It also decides whether a recording is checked
// afterwards, which happens for Capture alone.
enum class Loop { Capture, LanTest };

// One row of a test table. The order of the faults matters: CommandLoopFaultTest plays the whole
// list in one loop, while ClosedMidReplyTest gives each fault a loop of its own. The kind and the
// colour mode are used again for the LAN test that follows the faults, so the same requests are
// tried once more without them.
struct LoopScenario {
    const char* name;
    Loop loop;
    PictureKind kind;
    ColourMode colourMode;
    bool audio;
    std::vector<InjectedFault> faults;
};

// The command bytes the faults are aimed at. KillSim and RestartSim rows carry 0 instead, as they
// concern the whole simulator and not one request.
constexpr std::uint8_t kAudio = Command::AudioChunks;
constexpr std::uint8_t kJpeg = Command::Jpeg;
constexpr std::uint8_t kMap = Command::ColorMap;
constexpr std::uint8_t kYuv = Command::Yuv10;

// Makes one fault per value, in the order given, all with the same kind, command and pass count.
// Faults(FaultKind::Length, kYuv, {31699, 31701, 1}) therefore gives three faults of one pass
// each. What the value means depends on the kind: a length for Length and LengthWordOnly, a byte
// offset for CloseAt.
std::vector<InjectedFault> Faults(FaultKind kind, std::uint8_t command,
                                  std::initializer_list<std::int64_t> values, int passes = 1) {
    std::vector<InjectedFault> faults;
    for (const std::int64_t value : values) {
        faults.push_back(InjectedFault{kind, command, value, passes});
    }
    return faults;
}

// Keeps the order of the parts, and so the order in which the campaign plays them. The elements of
// an initializer list are const, so they are copied and not moved.
std::vector<InjectedFault> Join(std::initializer_list<std::vector<InjectedFault>> parts) {
    std::vector<InjectedFault> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The lengths sit on the edges of what the loops accept. 31699 and 31701 lie one byte either side
// of a 31700-byte picture, 6335 and 6337 either side of a 6336-byte map. For JPEG, 15 and 32001
// are just outside the window, while 16, 32000 and 600 are inside it and reach the decoder.
// Negative and INT_MAX length words check that the length is judged before it is used as a size.
const std::vector<LoopScenario>& Scenarios() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<LoopScenario> scenarios = {
        {"CaptureYuv10Stalls", Loop::Capture, PictureKind::Yuv10, ColourMode::Border, true,
         Join({Faults(FaultKind::Stall, kYuv, {0}), Faults(FaultKind::Stall, kMap, {0}),
               Faults(FaultKind::Stall, kAudio, {0})})},
        {"CaptureJpegStalls", Loop::Capture, PictureKind::Jpeg, ColourMode::Side, true,
         Faults(FaultKind::Stall, kJpeg, {0})},
        {"LanTestStalls", Loop::LanTest, PictureKind::Yuv10, ColourMode::Border, false,
         Join({Faults(FaultKind::Stall, kYuv, {0}), Faults(FaultKind::Stall, kMap, {0})})},
        {"LanTestJpegStall", Loop::LanTest, PictureKind::Jpeg, ColourMode::None, false,
         Faults(FaultKind::Stall, kJpeg, {0})},
        {"CaptureYuv10LengthsOutsideEveryWindow", Loop::Capture, PictureKind::Yuv10,
         ColourMode::Border, true,
         Join({Faults(FaultKind::Length, kYuv, {31699, 31701, 1}),
               Faults(FaultKind::LengthWordOnly, kYuv, {-1, -5, INT_MIN, INT_MAX, 31700 * 2}),
               Faults(FaultKind::Length, kMap, {6335, 6337}),
               Faults(FaultKind::LengthWordOnly, kMap, {-5, INT_MIN, INT_MAX}),
               Faults(FaultKind::Length, kAudio, {2055, 2057, 20561, 4}),
               Faults(FaultKind::LengthWordOnly, kAudio, {-1, INT_MIN, INT_MAX})})},
        {"CaptureJpegLengthsAndUndecodablePictures", Loop::Capture, PictureKind::Jpeg,
         ColourMode::None, true,
         Join({Faults(FaultKind::Length, kJpeg, {15, 32001, 16, 32000, 600}),
               Faults(FaultKind::LengthWordOnly, kJpeg, {-1, INT_MIN, INT_MAX})})},
        {"LanTestLengthsOutsideEveryWindow", Loop::LanTest, PictureKind::Jpeg, ColourMode::Side,
         false,
         Join({Faults(FaultKind::Length, kJpeg, {15, 32001}),
               Faults(FaultKind::LengthWordOnly, kJpeg, {-5, INT_MAX}),
               Faults(FaultKind::Length, kMap, {6335, 6337}),
               Faults(FaultKind::LengthWordOnly, kMap, {INT_MIN})})},
        {"CaptureRandomBytes", Loop::Capture, PictureKind::Yuv10, ColourMode::Side, true,
         Join({Faults(FaultKind::Random, kYuv, {0}, 4), Faults(FaultKind::Random, kMap, {0}, 4),
               Faults(FaultKind::Random, kAudio, {0}, 4)})},
        {"LanTestRandomBytes", Loop::LanTest, PictureKind::Jpeg, ColourMode::Border, false,
         Join({Faults(FaultKind::Random, kJpeg, {0}, 4), Faults(FaultKind::Random, kMap, {0}, 4)})},
        {"CaptureNothingYetOnEveryCommand", Loop::Capture, PictureKind::Yuv10, ColourMode::Border,
         true,
         Join({Faults(FaultKind::ZeroAlways, kYuv, {0}, 2),
               Faults(FaultKind::ZeroAlways, kMap, {0}, 2),
               Faults(FaultKind::ZeroAlways, kAudio, {0}, 2)})},
        {"LanTestNothingYetOnJpeg", Loop::LanTest, PictureKind::Jpeg, ColourMode::None, false,
         Faults(FaultKind::ZeroAlways, kJpeg, {0}, 2)},
        {"CaptureSimulatorKilledAndRestarted",
         Loop::Capture,
         PictureKind::Yuv10,
         ColourMode::Border,
         true,
         {{FaultKind::KillSim, 0, 0, 3}, {FaultKind::RestartSim, 0, 0, 3}}},
        {"LanTestSimulatorKilledAndRestarted",
         Loop::LanTest,
         PictureKind::Jpeg,
         ColourMode::None,
         false,
         {{FaultKind::KillSim, 0, 0, 3}, {FaultKind::RestartSim, 0, 0, 3}}},
    };
    return scenarios;
}

// A close part way through one reply of each kind: in the length word, just after it, in the
// payload and at its last byte. (Every offset is swept at the link in ClosedReplyTest.)
const std::vector<LoopScenario>& CloseScenarios() {
    // Offsets count from the start of the reply, whose length word takes bytes 0 to 3. Offset 2
    // cuts that word, 4 is the first payload byte, and 31703 is the last byte of a picture reply
    // (4 + 31700 - 1), as 6339 is for a map (4 + 6336 - 1).
    static const std::vector<LoopScenario> scenarios = {
        {"CaptureYuv10Closed", Loop::Capture, PictureKind::Yuv10, ColourMode::None, true,
         Faults(FaultKind::CloseAt, kYuv, {2, 4, 5, 20000, 31703}, 3)},
        {"CaptureMapClosed", Loop::Capture, PictureKind::Yuv10, ColourMode::Border, false,
         Faults(FaultKind::CloseAt, kMap, {0, 4, 3000, 6339}, 3)},
        {"CaptureJpegClosed", Loop::Capture, PictureKind::Jpeg, ColourMode::None, false,
         Faults(FaultKind::CloseAt, kJpeg, {1, 4, 300}, 3)},
        {"CaptureSoundClosed", Loop::Capture, PictureKind::Yuv10, ColourMode::None, true,
         Faults(FaultKind::CloseAt, kAudio, {3, 4, 2000}, 3)},
        {"LanTestClosed", Loop::LanTest, PictureKind::Jpeg, ColourMode::Side, false,
         Join({Faults(FaultKind::CloseAt, kJpeg, {3, 100}, 3),
               Faults(FaultKind::CloseAt, kMap, {6000}, 3)})},
    };
    return scenarios;
}

// Scenario names instead of their bytes in test names and messages.
void PrintTo(const LoopScenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once per
// instantiation, so new rows need unique names without spaces or dashes.
std::string ScenarioName(const ::testing::TestParamInfo<LoopScenario>& param) {
    return param.param.name;
}

// One simulator and one session serve a whole test. The command that follows the faults thus runs
// on the very session that met them, and any state they left behind shows up there.
class CommandLoopFaultTest : public ::testing::TestWithParam<LoopScenario> {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs. It can rely on m_session,
    // which is made by its member initialiser and not here.
    void SetUp() override {
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
        m_path = m_dir + "/campaign.avi";
        ASSERT_TRUE(m_sim.Start());
    }
    // The recording and the link are closed before the directory goes. The error_code overload
    // keeps a failed removal from throwing out of TearDown.
    void TearDown() override {
        (void)m_session->Writer().Close();
        m_session->Link().Close();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Runs the scenario's loop with these faults; returns the campaign's report.
    void RunCampaign(const LoopScenario& s, const std::vector<InjectedFault>& faults) {
        std::vector<FaultStep> steps;
        for (const InjectedFault& injected : faults) {
            steps.push_back(m_sim.Step(injected));
        }
        // The campaign sees the loop only through these two functions: the session's picture count
        // tells it when to move on, and ClearFaults puts the simulator back to normal between
        // steps.
        FaultCampaign campaign(
            std::move(steps), [this] { return m_session->Stats().Frames(); },
            [this] { m_sim.ClearFaults(); });
        // The campaign is the loop's stop test, so faults change only between passes. The lambda
        // holds a reference, so the campaign has to be declared before the ui and outlive it.
        CampaignUi ui([&campaign] { return campaign.OnPassBoundary(); });
        CameraSetup setup = MakeCameraSetup(s.colourMode, s.kind, s.audio);
        if (s.loop == Loop::Capture) {
            // ClosedMidReplyTest comes here several times with one path. Without the removal, a
            // capture that wrote nothing could be checked against the file of the run before. A
            // missing file is no error for remove.
            fs::remove(m_path);
            // The chooser answers at once with a fixed choice, so no dialog is needed.
            RunCapture(
                *m_session, setup, m_sim.Address(), m_path,
                [] {
                    return std::optional(CompressorChoice{CompressorChoice::Kind::FullFrames, 75});
                },
                ui);
        } else {
            RunLanTest(*m_session, setup, m_sim.Address(), ui);
        }
        std::cout << campaign.Report("[ figures  ] " + std::string(s.name) + ": ");

        EXPECT_TRUE(campaign.StepsDone()) << "the loop ended before its faults";
        // The message text is evaluated only when the check fails, so front() is not reached on an
        // empty list.
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        EXPECT_EQ(ui.messagesInsideLoop, 0);
        // Each step is held to limits from both sides. A step without a pass would meet its upper
        // bound with a longest time of 0, hence the check on passes. A step with one link wait may
        // take 1 * 2.0 + 0 + 1.0 = 3 s. Where a wait is expected, a longest pass under 1 s means
        // the fault never met its request.
        for (const StepFigure& figure : campaign.Figures()) {
            EXPECT_GT(figure.passes, 0) << figure.name;
            EXPECT_LE(figure.longestSeconds, figure.boundSeconds) << figure.name;
            if (figure.waitExpected) {
                EXPECT_GE(figure.longestSeconds, kWaitedSeconds)
                    << figure.name << " never happened";
            }
        }
        // Only the last fault counts, as in the campaign's own recovery phase. The two must agree:
        // when the campaign takes its last step for a broken connection it does not set
        // Recovered(), and expecting it here would fail.
        const bool broken = !faults.empty() && FaultBreaks(faults.back());
        if (!broken) {
            EXPECT_TRUE(campaign.Recovered()) << "no pictures on the same link after the faults";
        }
        if (s.loop == Loop::Capture) {
            ExpectEveryFrameInTheFile(s.audio);
        }
        ExpectTheStatusShowsEveryFailedFetch(ui.lastStats);
        // The command has to close its link by itself, even when the connection was lost on the
        // way. TearDown's Close comes too late to hide a link left open.
        EXPECT_FALSE(m_session->Link().IsOpen());
    }

    // The kinds after which the running loop gets no more pictures. RestartSim is among them
    // because the simulator's return does not revive the connection lost when it was killed.
    static bool FaultBreaks(const InjectedFault& injected) {
        return injected.kind == FaultKind::CloseAt || injected.kind == FaultKind::KillSim ||
               injected.kind == FaultKind::RestartSim;
    }

    // Compares independent counts: the writer's, the session's and the packets ffprobe reads from
    // the finished file. A picture lost on the way to the writer fails the first check, one lost
    // in the file the second.
    void ExpectEveryFrameInTheFile(bool audio) {
        const int written = m_session->Writer().VideoCount();
        EXPECT_EQ(written, m_session->Stats().Frames()) << "a picture that arrived was not written";
        EXPECT_EQ(ProbeStream(m_path, "v:0")["nb_read_packets"], std::to_string(written));
        if (audio) {
            // Sound is compared by bytes, blocks written times the block size. The cast comes
            // before the product so that a long recording cannot overflow int.
            EXPECT_EQ(PacketBytes(m_path, "a:0"),
                      static_cast<long long>(m_session->Writer().AudioCount()) *
                          AviWriter::kAudioBlockBytes);
        }
        EXPECT_EQ(DecodeErrors(m_path), "");
    }

    // A robot gone quiet must not leave the window showing a capture without errors.
    void ExpectTheStatusShowsEveryFailedFetch(const std::string& stats) {
        // Starting at -1 keeps a number that was not read from passing for a count of zero. sscanf
        // has to convert both numbers, and the line break in the format matches any white space.
        int frames = -1;
        int errors = -1;
        ASSERT_EQ(std::sscanf(stats.c_str(), "captured %d frames\n(%d errors)", &frames, &errors),
                  2)
            << stats;
        EXPECT_EQ(frames, m_session->Stats().Frames());
        EXPECT_EQ(errors, m_session->LinkErrorCount())
            << "failed fetches the status window does not show";
    }

    // The command after the faults: a LAN test that takes three pictures and says nothing.
    void ExpectTheNextCommandWorks(PictureKind kind, ColourMode colourMode) {
        // The count of passes is a way out for a loop without pictures: the 501st stop test ends
        // it, and the check for three pictures then fails. The counter moves only while fewer than
        // three have come.
        int passes = 0;
        CampaignUi ui(
            [this, &passes] { return m_session->Stats().Frames() >= 3 || ++passes > 500; });
        RunLanTest(*m_session, MakeCameraSetup(colourMode, kind, false), m_sim.Address(), ui);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        // Equality also sets an upper limit: the loop has to stop at the first test after the
        // third picture.
        EXPECT_EQ(m_session->Stats().Frames(), 3);
    }

    SimUnderTest m_sim;
    std::string m_dir;
    std::string m_path;
    // Declared after m_sim and therefore destroyed before it, so the session is gone before the
    // simulator it talks to.
    std::unique_ptr<CameraSession> m_session = std::make_unique<CameraSession>();
};

// All faults of the row share one connection, so each must leave the link usable for the next
// unless it breaks the connection.
TEST_P(CommandLoopFaultTest, PassesStayWithinTheLinkTimeOutsAndTheNextCommandWorks) {
    const LoopScenario& s = GetParam();
    RunCampaign(s, s.faults);
    ExpectTheNextCommandWorks(s.kind, s.colourMode);
}

// The names come out as Faults/CommandLoopFaultTest.<test>/CaptureYuv10Stalls, which serves to
// filter for one row.
INSTANTIATE_TEST_SUITE_P(Faults, CommandLoopFaultTest, ::testing::ValuesIn(Scenarios()),
                         ScenarioName);

// Each close ends the connection for the rest of its loop, so every fault gets a loop (and a
// recording) of its own.
class ClosedMidReplyTest : public CommandLoopFaultTest {};

// The trace names the fault in every failure of its round, since RunCampaign's own messages do not
// tell the rounds apart. The session is kept across the rounds, so each one also shows that the
// loop starts again after the previous close.
TEST_P(ClosedMidReplyTest, EachCloseCostsNoWaitAndLosesNoWrittenFrame) {
    const LoopScenario& s = GetParam();
    for (const InjectedFault& injected : s.faults) {
        SCOPED_TRACE(FaultName(injected));
        RunCampaign(s, {injected});
    }
    ExpectTheNextCommandWorks(s.kind, s.colourMode);
}

INSTANTIATE_TEST_SUITE_P(Faults, ClosedMidReplyTest, ::testing::ValuesIn(CloseScenarios()),
                         ScenarioName);

// A plain test on the parameterised fixture; GetParam() must not be called in it.
TEST_F(CommandLoopFaultTest, WhileTheRobotIsDownACommandFailsToConnectAtOnce) {
    m_sim.Kill();
    // Would end the loop at its first stop test if the connection succeeded after all, so the test
    // cannot hang.
    CampaignUi ui([] { return true; });
    const auto start = std::chrono::steady_clock::now();
    RunLanTest(*m_session, MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false),
               m_sim.Address(), ui);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kMessageFailedToConnect}));
    // The limit of 1 s is below the link's 2 s time-out, so a connect that waits for one fails
    // here.
    EXPECT_LT(took.count(), kPassAllowanceSeconds);

    // An ASSERT, because the next check means nothing without a running simulator.
    ASSERT_TRUE(m_sim.Restart());
    ExpectTheNextCommandWorks(PictureKind::Yuv10, ColourMode::None);
}

}  // namespace
