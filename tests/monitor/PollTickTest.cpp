// Guards the monitor's poll tick: its fixed order of requests, the event log with its
// sequence check, and what survives a failed step or a Clear.
#include <QListWidget>
#include <QTest>

#include "link/Protocol.h"
#include "monitor/core/SemData.h"
#include "monitor/ui/RadarPanel.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// The event code alone decides where a record shows up: this one moves radar slot 0, kJoy changes
// the moods list.
constexpr std::uint32_t kBall = 0x00020101;
constexpr std::uint32_t kJoy = 0x00020A01;

// Joins whole records end to end, so that one SemData reply delivers several of them to a single
// tick.
std::vector<std::uint8_t> Records(const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::uint8_t> payload;
    for (const auto& record : records) {
        payload.insert(payload.end(), record.begin(), record.end());
    }
    return payload;
}

// Skips the four bytes in front of the record's body, as the UpdateRadar callers do. The expected
// line comes from the formatter itself, so comparing with it checks which lines appear and in what
// order, not their wording.
QString LineOf(const std::vector<std::uint8_t>& record) {
    return QString::fromStdString(FormatSemData(record.data() + 4));
}

}  // namespace

TEST_F(MonitorTest, TickAsksInItsFixedOrder) {
    const struct {
        PictureKind kind;
        std::uint8_t pictureCommand;
    } cases[] = {{PictureKind::Yuv10, Command::Yuv10}, {PictureKind::Jpeg, Command::Jpeg}};
    StartSim();
    ASSERT_TRUE(StartMonitor());
    for (const auto& c : cases) {
        // Changed on the open session: the next tick must ask for the new kind without a
        // reconnect.
        Doc().Session().Options().picture = c.kind;
        // Drops the requests of the connection and of the previous case, leaving just this tick's.
        m_sim->ClearReceived();
        View().OnTimer();
        // Audio is off, so no sound is fetched.
        EXPECT_EQ(CommandsOf(m_sim->Received()),
                  (std::vector<std::uint8_t>{c.pictureCommand, Command::ColorMap, Command::SemData,
                                             Command::VoiceDict}))
            << "picture command " << int{c.pictureCommand};
    }
}

TEST_F(MonitorTest, GapInSequenceNumbersGivesALostRecordsLine) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    // Removes the connection's lines, so the expected list can begin with the first record.
    View().OnClearEventLog();
    const auto r4 = MakeSemRecord(4, kBall, 0, 0, 0, 0x100);
    const auto r5 = MakeSemRecord(5, kJoy, 0, 3);
    const auto r6 = MakeSemRecord(6, 0x00123456);
    // Jumps from 6 to 9: 9 - 6 - 1 = 2 records are missing, and the line saying so goes before the
    // record that revealed the gap.
    const auto r9 = MakeSemRecord(9, kBall, 0, 0, 0, 0x400402, 2);
    m_sim->QueuePayload(Command::SemData, r4);
    View().OnTimer();
    m_sim->QueuePayload(Command::SemData, Records({r5, r6, r9}));
    View().OnTimer();

    EXPECT_EQ(LinesOf(View().EventLog()), (QStringList{LineOf(r4), LineOf(r5), LineOf(r6),
                                                       " { lost 2 SEMDATA records }", LineOf(r9)}));
    // A literal text, because LineOf alone would agree with any wording. Status 2 turns the ball
    // event into BALL_LOST.
    EXPECT_EQ(LineOf(r9), "BALL_LOST   position=[ Mid, Right, Level ] ");
    // Five lines, so row 4 is the newest one: the log keeps its last line current.
    EXPECT_EQ(View().EventLog()->currentRow(), 4);
    EXPECT_EQ(View().LastSequence(), 9);
}

TEST_F(MonitorTest, FirstRecordAfterStartGivesNoLostLineButABackwardStepDoes) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    View().OnClearEventLog();
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(120, kJoy, 0, 1));
    View().OnTimer();
    // The count is signed and not clamped: 0 - 120 - 1 = -121.
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(0, kJoy, 0, 2));
    View().OnTimer();
    const QStringList lines = LinesOf(View().EventLog());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], " { lost -121 SEMDATA records }");
}

TEST_F(MonitorTest, RecordsThatAreNotWholeAreDroppedAndTheNextShowsTheGap) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    View().OnClearEventLog();
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(1, kJoy));
    View().OnTimer();
    auto partial = Records({MakeSemRecord(2, kJoy), MakeSemRecord(3, kJoy)});
    // Cuts into record 3 only, yet record 2 goes too, since the whole reply is dropped. The
    // sequence stays at 1, so record 4 reports 4 - 1 - 1 = 2 lost.
    partial.resize(partial.size() - 2);
    m_sim->QueuePayload(Command::SemData, partial);
    View().OnTimer();
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(4, kJoy));
    View().OnTimer();
    const QStringList lines = LinesOf(View().EventLog());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], " { lost 2 SEMDATA records }");
}

TEST_F(MonitorTest, DisconnectLeavesOnlyTheDisconnectedLineAndStopsTheTimer) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(1, kBall, 0, 0, 0, 0x100));
    View().OnTimer();
    Doc().Disconnect();
    EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});
    EXPECT_FALSE(View().IsPolling());
    // The other panels keep what they show.
    EXPECT_TRUE(View().EyeRadar()->SlotAt(0).shown);
}

TEST_F(MonitorTest, SecondConnectionUpdateRestartsTheTimerWithTheCurrentInterval) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    // Must vanish: the update rebuilds the log with the connection's three lines alone, where
    // appending would leave more.
    View().EventLog()->addItem("old line");
    Doc().Session().Options().pollIntervalMs = 500;
    Doc().UpdateAllViews(kHintConnectionChanged);
    EXPECT_TRUE(View().IsPolling());
    EXPECT_EQ(View().PollIntervalMs(), 500);
    EXPECT_EQ(LinesOf(View().EventLog()).size(), 3);
}

TEST_F(MonitorTest, ClearEmptiesOnlyItsOwnListAndKeepsTheSequence) {
    // Written before the program starts, so the name is there for voice command 5, the low part of
    // 0x10005 below.
    WriteVoiceNameFile("[VCMD_210AW01E]\n5=Sit\n");
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_sim->QueuePayload(Command::SemData,
                        Records({MakeSemRecord(7, 0x00010301, 0x10005), MakeSemRecord(8, kJoy)}));
    View().OnTimer();
    ASSERT_EQ(LinesOf(View().VoiceCommands()), QStringList{"VCmd#5 Sit"});

    View().OnClearEventLog();
    EXPECT_EQ(View().EventLog()->count(), 0);
    EXPECT_EQ(View().VoiceCommands()->count(), 1);
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(9, kJoy));
    View().OnTimer();
    EXPECT_EQ(View().EventLog()->count(), 1);  // no lost line: 9 follows 8

    View().OnClearVoiceCommands();
    EXPECT_EQ(View().VoiceCommands()->count(), 0);
    EXPECT_EQ(View().EventLog()->count(), 1);
}

TEST_F(MonitorTest, TimerTicksPollTheRobotOnTheirOwn) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_sim->ClearReceived();
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(1, kJoy, 0, 4));
    // No OnTimer call here: waiting runs the event loop, and the view's own timer must fetch the
    // record. The connection already left three lines, so a fourth proves that a tick logged
    // something.
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().EventLog()->count() > 3; }, 5000));
    // value(0) gives an empty string for an empty list, so a missing mood fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(LinesOf(View().MoodsList()).value(0), "Joy\tHigh\tAppetite\t?\t");
}
