// Guards Korvalis's session recording: "Record Session..." writes what the view showed (event
// lines, pictures, maps) beside every reply as received, the status bar tells that it records,
// a recording served again by the simulator shows the same lines and pictures in order, a file
// that cannot be made is said with the system's reason, the file dialog asks before a recording
// replaces a file, and a failed write stops the recording at once and says so.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/SessionReportSave.h"
#include "record/JsonText.h"
#include "record/McapReader.h"
#include "robotsim/ReplaySource.h"
#include "tests/monitor/MonitorFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using Messages = std::map<std::string, std::vector<std::string>>;

// Every message of the file as text, by topic, in file order.
Messages ReadTopics(const std::string& path) {
    Messages byTopic;
    McapReader reader;
    if (!reader.Open(path)) {
        return byTopic;
    }
    McapReader::Message message;
    while (reader.Next(message)) {
        byTopic[reader.Channels().at(message.channelId).topic].emplace_back(message.data.begin(),
                                                                            message.data.end());
    }
    return byTopic;
}

// The "message" of each foxglove.Log JSON text.
QStringList LogMessages(const std::vector<std::string>& logs) {
    QStringList lines;
    for (const std::string& json : logs) {
        const auto start = json.find("\"message\":") + 10;
        const auto end = json.find(",\"name\":", start);
        lines.append(QString::fromStdString(json.substr(start, end - start)));
    }
    return lines;
}

QStringList Quoted(const QStringList& lines) {
    QStringList quoted;
    for (const QString& line : lines) {
        quoted.append(QString::fromStdString(JsonQuoted(line.toStdString())));
    }
    return quoted;
}

// The photo as the recording writes it: rows top first, in base64.
std::string PictureData(const FrameBuffer& frame) {
    FrameBuffer topDown;
    for (int row = 0; row < kFrameHeight; ++row) {
        std::copy_n(frame.begin() + (kFrameHeight - 1 - row) * kFrameRowBytes, kFrameRowBytes,
                    topDown.begin() + row * kFrameRowBytes);
    }
    return Base64(topDown.data(), topDown.size());
}

// The log's lines after the last connection's three lines (which name the robot's address).
QStringList AfterConnectionLines(const QStringList& lines) {
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(QStringLiteral("Connected to '"))) {
            return lines.mid(i + 3);
        }
    }
    return {};
}

class SessionRecordingTest : public MonitorTest {
protected:
    void TearDown() override {
        (void)SetSaveFileAsker({});
        MonitorTest::TearDown();
    }
    [[nodiscard]] std::string FilePath(const char* name) const {
        return (std::filesystem::current_path() / name).string();
    }
    [[nodiscard]] QAction* RecordItem() const {
        return m_app->MainFrame()->findChild<QAction*>(QStringLiteral("recordSession"));
    }
    // Ticks until done() holds, at most for a busy machine's worst case; whether it held.
    template <typename Done>
    bool TickUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            (void)Tick(1);
        }
        return done();
    }
    // Ticks run by the test; the picture of each tick is kept.
    std::vector<FrameBuffer> Tick(int ticks) {
        std::vector<FrameBuffer> pictures;
        const ShownPicture shown(Doc().Session());
        for (int i = 0; i < ticks; ++i) {
            QTest::qWait(120);  // the simulated robot makes events every 100 ms
            View().OnTimer();
            pictures.push_back(shown.Last() != nullptr ? *shown.Last() : FrameBuffer{});
        }
        return pictures;
    }
};

}  // namespace

TEST_F(SessionRecordingTest, RecordsWhatTheViewShowedBesideEveryReply) {
    StartSim();
    const std::string path = FilePath("session.mcap");
    QString proposed;
    (void)SetSaveFileAsker([&](QWidget*, const QString& offered) {
        proposed = offered;
        return QString::fromStdString(path);
    });
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();
    const QStringList linesBefore = ShownLines(View().EventLog());

    RecordItem()->trigger();
    ASSERT_TRUE(RecordItem()->isChecked());
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith("Korvalis-"));
    EXPECT_TRUE(proposed.endsWith(".mcap"));
    const std::vector<FrameBuffer> pictures = Tick(6);
    CLinkStatusBar& bar = *m_app->MainFrame()->LinkStatusBar();
    EXPECT_TRUE(bar.RecordingText().startsWith("recording 0:0"))
        << bar.RecordingText().toStdString();
    RecordItem()->trigger();
    EXPECT_FALSE(RecordItem()->isChecked());
    EXPECT_TRUE(bar.RecordingText().isEmpty());
    const QStringList linesAfter = ShownLines(View().EventLog());

    Messages topics = ReadTopics(path);
    // Every line the log gained while recording, and nothing else.
    EXPECT_EQ(LogMessages(topics["/events/log"]), Quoted(linesAfter.mid(linesBefore.size())));
    EXPECT_EQ(topics["/events/record"].size(), topics["/events/log"].size());
    ASSERT_EQ(topics["/camera/image"].size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_NE(topics["/camera/image"][i].find(PictureData(pictures[i])), std::string::npos)
            << "picture " << i;
    }
    for (int channel = 0; channel < 8; ++channel) {
        EXPECT_EQ(topics["/colormap/" + std::to_string(channel)].size(), pictures.size());
    }
    EXPECT_EQ(topics["/robot/reply/yuv10"].size(), pictures.size());
    EXPECT_EQ(topics["/robot/reply/semdata"].size(), pictures.size());
    EXPECT_EQ(topics["/robot/reply/voicedict"].size(), pictures.size());
    EXPECT_FALSE(topics["/moods"].empty());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(SessionRecordingTest, AReplayedRecordingShowsTheSameLinesAndPicturesInOrder) {
    StartSim();
    const std::string path = FilePath("replayed.mcap");
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();
    // Recorded from the connection on: the replay's client says hello as this one did.
    Doc().Disconnect();
    ASSERT_TRUE(m_app->MainFrame()->StartRecording(QString::fromStdString(path), false));
    Doc().OnConnect();
    View().StopPolling();
    const std::vector<FrameBuffer> recordedPictures = Tick(6);
    const QStringList recordedLines = ShownLines(View().EventLog());
    m_app->MainFrame()->StopRecording();
    m_app.reset();

    SimOptions replay;
    replay.replay = std::make_shared<ReplaySource>();
    ASSERT_TRUE(replay.replay->Load(path, {0, true}));  // as fast as asked, once
    StartSim(replay);
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();
    const std::vector<FrameBuffer> replayedPictures = Tick(6);
    EXPECT_EQ(replayedPictures, recordedPictures);
    const QStringList replayedLines = AfterConnectionLines(ShownLines(View().EventLog()));
    EXPECT_GT(replayedLines.size(), 5);
    EXPECT_EQ(replayedLines, AfterConnectionLines(recordedLines));
}

TEST_F(SessionRecordingTest, AFileThatCannotBeMadeIsSaidWithTheReasonAndNothingRecords) {
    StartSim();
    QString chosen;
    (void)SetSaveFileAsker([&](QWidget*, const QString&) { return chosen; });
    ASSERT_TRUE(StartMonitor());
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {QStringLiteral("/nonexistent-folder/x.mcap"), "No such file or directory"},
        {QString::fromStdString(std::filesystem::current_path().string()), "Is a directory"},
        {QStringLiteral("/dev/null"), "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        chosen = c.path;
        m_messages.Clear();
        RecordItem()->trigger();
        EXPECT_FALSE(RecordItem()->isChecked());
        EXPECT_FALSE(Doc().Session().Recording().IsRecording());
        EXPECT_EQ(m_messages.Texts(),
                  QStringList{QStringLiteral("Cannot record to %1.\n%2.").arg(c.path, c.reason)});
    }
}

// The program's own file dialog, driven as a user would: an existing file is chosen and the
// dialog asks; No keeps the file as it was, Yes lets the recording replace it.
TEST_F(SessionRecordingTest, TheFileDialogAsksBeforeARecordingReplacesAFile) {
    StartSim();
    const std::string path = FilePath("earlier.mcap");
    const std::string old = "an earlier recording";
    std::ofstream(path) << old;
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();

    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        QStringList questions;
        bool driving = true;
        // Each look at the window on top is a timer of its own: the dialog and its question
        // run loops of their own, inside the step that opened them.
        std::function<void()> drive = [&] {
            if (!driving) {
                return;
            }
            QTimer::singleShot(20, drive);
            QWidget* top = QApplication::activeModalWidget();
            if (auto* question = qobject_cast<QMessageBox*>(top)) {
                questions.append(question->text());
                question->button(answer)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(top)) {
                if (!questions.isEmpty()) {
                    dialog->reject();  // No: the dialog stays open for another name
                    return;
                }
                dialog->selectFile(QString::fromStdString(path));
                static_cast<QDialog*>(dialog)->accept();  // as Save does
            }
        };
        QTimer::singleShot(0, drive);
        RecordItem()->trigger();
        driving = false;

        EXPECT_EQ(questions,
                  QStringList{"earlier.mcap already exists.\nDo you want to replace it?"});
        if (answer == QMessageBox::No) {
            EXPECT_FALSE(RecordItem()->isChecked());
            EXPECT_EQ(ReadTopics(path).size(), 0u);
            std::ifstream file(path);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), old);
        } else {
            ASSERT_TRUE(RecordItem()->isChecked());
            (void)Tick(2);
            RecordItem()->trigger();
            EXPECT_FALSE(ReadTopics(path)["/robot/reply/yuv10"].empty());
        }
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join('|').toStdString();
}

TEST_F(SessionRecordingTest, AFailedWriteStopsTheRecordingAndSaysSoOnce) {
    StartSim();
    const std::string path = FilePath("full.mcap");
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();
    ASSERT_TRUE(m_app->MainFrame()->StartRecording(QString::fromStdString(path), false));
    const SessionRecording& recording = Doc().Session().Recording();
    const std::uint64_t opened = recording.FileBytes();
    ASSERT_TRUE(TickUntil([&] { return recording.FileBytes() > opened; }));  // a whole chunk

    CLinkStatusBar& bar = *m_app->MainFrame()->LinkStatusBar();
    const QString stopped = QStringLiteral("recording stopped: file too large");
    std::uint64_t sizeAtStop = 0;
    {
        const FileSizeLimit full(recording.FileBytes() + 1);
        ASSERT_TRUE(full.Applied());
        ASSERT_TRUE(TickUntil([&] { return bar.RecordingText() == stopped; }))
            << bar.RecordingText().toStdString();
        EXPECT_FALSE(recording.IsRecording());
        EXPECT_FALSE(RecordItem()->isChecked());
        sizeAtStop = std::filesystem::file_size(path);
        (void)Tick(3);  // later ticks write nothing and say nothing again
        EXPECT_EQ(bar.RecordingText(), stopped);
        EXPECT_EQ(std::filesystem::file_size(path), sizeAtStop);
    }
    EXPECT_EQ(m_messages.Texts(),
              QStringList{QStringLiteral("The recording %1 stopped: file too large.\nWhat was "
                                         "recorded until then is kept.")
                              .arg(QString::fromStdString(path))});

    McapReader reader;
    ASSERT_TRUE(reader.Open(path));
    McapReader::Message message;
    int messages = 0;
    while (reader.Next(message)) {
        ++messages;
    }
    EXPECT_GT(messages, 0);
    EXPECT_FALSE(reader.Damaged());

    m_app->MainFrame()->close();  // nothing left to save, nothing more to say
    EXPECT_EQ(m_messages.Texts().size(), 1);
    EXPECT_EQ(std::filesystem::file_size(path), sizeAtStop);
}
