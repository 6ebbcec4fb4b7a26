// Guards the voice command and dictionary lists, the moods list and the camera and
// microphone buttons of the monitor's form.
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "link/Protocol.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// Drives the monitor's form against a simulated robot and checks what its lists show and which
// bytes its buttons send. The list tests queue payloads built here in the simulator, call OnTimer
// so that the view polls once, and then compare the list's text. Payloads must be queued before
// that call, because it is what fetches them. The button tests go the other way: they click, then
// look at the commands the simulator received and at the messages the program showed.
constexpr std::uint32_t kVoice = 0x00010301;

// Lays entries out as 8 bytes each, two little-endian 32-bit numbers: {17, 5000} as the first
// entry puts 17 in bytes 0 to 3 and 5000 in bytes 4 to 7. Slots without an entry stay zero. The
// entries must fit into kVoiceDictBytes, since the record does not grow.
std::vector<std::uint8_t> DictionaryRecord(const std::vector<std::pair<int, int>>& entries) {
    std::vector<std::uint8_t> record(kVoiceDictBytes, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        WriteLe32(&record[i * 8], static_cast<std::uint32_t>(entries[i].first));
        WriteLe32(&record[i * 8 + 4], static_cast<std::uint32_t>(entries[i].second));
    }
    return record;
}

// Puts records end to end with nothing between them, so that a single reply can carry several in
// the given order.
std::vector<std::uint8_t> Joined(const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::uint8_t> payload;
    for (const auto& record : records) {
        payload.insert(payload.end(), record.begin(), record.end());
    }
    return payload;
}

}  // namespace

TEST_F(MonitorTest, VoiceCommandsAreNamedFromTheFileAndScoldingsMarked) {
    // An empty name (5=) counts as no name, just like a missing file: both give the number between
    // question marks. Command 6 has no name in any case.
    const struct {
        const char* file;  // nullptr: no voice name file
        QStringList lines;
    } cases[] = {
        {"[VCMD_210AW01E]\nTITLE=English\n5=Good boy\n",
         {"VCmd#5 Good boy", "VCmd#5 Good boy - SCOLD", "VCmd#6 ?? 6 ??"}},
        {"[VCMD_210AW01E]\n5=\n", {"VCmd#5 ?? 5 ??", "VCmd#5 ?? 5 ?? - SCOLD", "VCmd#6 ?? 6 ??"}},
        {nullptr, {"VCmd#5 ?? 5 ??", "VCmd#5 ?? 5 ?? - SCOLD", "VCmd#6 ?? 6 ??"}},
    };
    StartSim();
    ASSERT_TRUE(StartMonitor());
    std::int32_t sequence = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        // Each case starts without the file of the one before, otherwise the last case would still
        // find one.
        std::remove("KORVADAT.INI");
        if (c.file != nullptr) {
            WriteVoiceNameFile(c.file);
        }
        // The names are read when a connection is made.
        Doc().CloseLink();
        ASSERT_TRUE(Doc().ReconnectQuietly());
        // The whole list is compared below, so lines from the previous case must be gone.
        View().OnClearVoiceCommands();
        // The low half of the third argument is the command number and the high half decides the
        // marking: 0x00010005 gives a plain line for command 5, 0x00020005 the same with SCOLD,
        // and 0x00030006 a plain line for 6. The third record has another id and must add no line,
        // so four records make three lines.
        m_sim->QueuePayload(Command::SemData,
                            Joined({MakeSemRecord(sequence, kVoice, 0x00010005),
                                    MakeSemRecord(sequence + 1, kVoice, 0x00020005),
                                    MakeSemRecord(sequence + 2, 0x00020A01, 0x00010005, 2),
                                    MakeSemRecord(sequence + 3, kVoice, 0x00030006, 0, 0, 0, 2)}));
        // Four records were used, so the numbering goes on without repeats in the next case.
        sequence += 4;
        View().OnTimer();
        EXPECT_EQ(LinesOf(View().VoiceCommands()), c.lines);
        // The newest line is the current one, row 2 of three.
        EXPECT_EQ(View().VoiceCommands()->currentRow(), 2);
    }
}

TEST_F(MonitorTest, DictionaryListShowsTenEntriesAndSurvivesAFailedRequest) {
    WriteVoiceNameFile("[VDIC_210AW01E]\n3=sit\n");
    StartSim();
    ASSERT_TRUE(StartMonitor());
    EXPECT_EQ(LinesOf(View().VoiceDictionary()), QStringList{"---------"});

    // A request that fails before any dictionary has arrived must leave the placeholder line.
    CommandFault nothing;
    nothing.zeroReplies = 1;
    m_sim->SetFault(Command::VoiceDict, nothing);
    View().OnTimer();
    EXPECT_EQ(LinesOf(View().VoiceDictionary()), QStringList{"---------"});

    // The number in brackets is the distance from 5000 in hundreds, cut towards zero: 4750 is 250
    // below and gives -2, and the zero of an unused slot gives -50. Only entry 3 has a name in the
    // file.
    m_sim->QueuePayload(Command::VoiceDict, DictionaryRecord({{17, 5000}, {3, 4750}}));
    View().OnTimer();
    const QStringList lines = LinesOf(View().VoiceDictionary());
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "?? 17 ?? 17 (0)");
    EXPECT_EQ(lines[1], "sit 3 (-2)");
    EXPECT_EQ(lines[9], "?? 0 ?? 0 (-50)");
    EXPECT_EQ(View().VoiceDictionary()->currentRow(), -1);

    // A reply of the wrong length must not replace or partly overwrite the ten lines already
    // shown.
    CommandFault broken;
    broken.length = 79;
    m_sim->SetFault(Command::VoiceDict, broken);
    View().OnTimer();
    EXPECT_EQ(LinesOf(View().VoiceDictionary()), lines);
}

TEST_F(MonitorTest, MoodLinesFollowJoyAndAwakeningAndSurviveReconnection) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    QStringList moods = LinesOf(View().MoodsList());
    ASSERT_EQ(moods.size(), 6);
    EXPECT_EQ(moods[0], "Joy\t?\tAppetite\t?\t");
    EXPECT_EQ(moods[5], "Surprise\t?\t");

    // Level 4 reads High and level 3 Med. The third record must leave Surprise at its question
    // mark.
    m_sim->QueuePayload(Command::SemData, Joined({MakeSemRecord(1, 0x00020A01, 0, 4),
                                                  MakeSemRecord(2, 0x00020B01, 0, 3),
                                                  MakeSemRecord(3, 0x00020A06, 0, 7, 0, 0, 2)}));
    View().OnTimer();
    moods = LinesOf(View().MoodsList());
    EXPECT_EQ(moods[0], "Joy\tHigh\tAppetite\t?\t");
    EXPECT_EQ(moods[4], "Disgust\t?\tAwakening\tMed\t");
    EXPECT_EQ(moods[5], "Surprise\t?\t");
    EXPECT_EQ(View().MoodsList()->currentRow(), -1);

    Doc().Disconnect();
    // OnConnect asks through a dialog, so the runner that accepts it has to be in place first.
    SetDialogRunner(AcceptConnectDialog());
    Doc().OnConnect();
    EXPECT_EQ(LinesOf(View().MoodsList()), moods);
}

TEST_F(MonitorTest, CameraAndMicrophoneButtonsSendTheirDeviceControlBytes) {
    // The item byte picks the setting and the value byte its level. Shutter values fall from fast
    // (3) to slow (1), and the microphone counts from 0. Buttons are found by object name because
    // gain and shutter share the text M.
    const struct {
        const char* name;
        const char* text;
        std::uint8_t item, value;
    } cases[] = {
        {"whiteBalanceIndoor", "In", 1, 1},
        {"whiteBalanceOutdoor", "Out", 1, 2},
        {"whiteBalanceFluorescent", "FL", 1, 3},
        {"gainLow", "L", 2, 1},
        {"gainMedium", "M", 2, 2},
        {"gainHigh", "H", 2, 3},
        {"shutterFast", "F", 3, 3},
        {"shutterMedium", "M", 3, 2},
        {"shutterSlow", "S", 3, 1},
        {"microphoneUni", "uni", 4, 0},
        {"microphoneOmni", "omni", 4, 1},
    };
    StartSim();
    ASSERT_TRUE(StartMonitor());
    View().findChild<QTimer*>("pollTimer")->stop();  // only the clicks talk to the robot
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = View().findChild<QPushButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.text);
        m_sim->ClearReceived();
        QTest::mouseClick(button, Qt::LeftButton);
        // The second click must send the same bytes again: these buttons neither toggle nor drop a
        // value that is already set.
        QTest::mouseClick(button, Qt::LeftButton);
        // Commands reach the simulator some time after the click, so wait for both before
        // comparing them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_sim->Received().size() >= 2; }, 3000));
        for (const ReceivedCommand& received : m_sim->Received()) {
            EXPECT_EQ(received.command, Command::DevCtrl);
            EXPECT_EQ(received.params, (std::vector<std::uint8_t>{c.item, c.value}));
        }
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(MonitorTest, DeviceControlWhileDisconnectedSaysSendError) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    Doc().Disconnect();
    // Forget the traffic of the connection, so that whatever is found below came from the click.
    m_sim->ClearReceived();
    QTest::mouseClick(View().findChild<QPushButton*>("shutterFast"), Qt::LeftButton);
    EXPECT_EQ(m_messages.Texts(), QStringList{"Send error (devctrl)"});
    // Give a command sent by mistake time to arrive before checking that there is none.
    QTest::qWait(100);
    EXPECT_TRUE(m_sim->Received().empty());
}
