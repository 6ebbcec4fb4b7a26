// Guards Save and Save As: the session report written from a monitor watching the simulator,
// the proposed name, the question before replacing a file, and Save into the document.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>

#include <fstream>
#include <functional>

#include "KorvaBuildInfo.h"
#include "link/Protocol.h"
#include "monitor/ui/SessionReportSave.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// Answers the save dialog with a fixed path and remembers what it proposed.
class SaveAnswer {
public:
    SaveAnswer() {
        // Installing an asker hands back the one before it, which the destructor needs. The lambda
        // holds this, so the object must outlive every save made through it.
        m_previous = SetSaveFileAsker([this](QWidget*, const QString& proposed) {
            ++m_asked;
            m_proposed = proposed;
            return m_path;
        });
    }
    ~SaveAnswer() { SetSaveFileAsker(std::move(m_previous)); }
    // A copy would put the previous asker back a second time, while the installed lambda still
    // pointed at the first object.
    SaveAnswer(const SaveAnswer&) = delete;
    SaveAnswer& operator=(const SaveAnswer&) = delete;

    // Read anew at each question, so a test can change the path between two saves.
    QString m_path;  // empty: the user cancels
    QString m_proposed;
    int m_asked = 0;

private:
    SaveFileAsker m_previous;
};

// A file that can't be opened reads as empty text, so the caller's comparison fails instead of the
// helper. Line ends are not translated, which matters to Section, since it splits at a bare
// newline.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The lines under a heading of the report, up to the blank line before the next one.
QStringList Section(const QString& report, const QString& heading) {
    const QStringList lines = report.split('\n');
    const qsizetype at = lines.indexOf(heading);
    QStringList section;
    // The underline must have exactly one dash per character of the heading: "Moods" needs
    // "-----". value() gives an empty string past the end, so a heading on the last line counts as
    // missing too.
    if (at < 0 || lines.value(at + 1) != QString(heading.size(), '-')) {
        // The marker line keeps a missing heading apart from a heading with nothing under it,
        // which gives an empty list, and it names the heading in the failure output.
        return {"<no heading " + heading + ">"};
    }
    // With the heading at index 6 and its dashes at 7, the lines start at 8.
    for (qsizetype i = at + 2; i < lines.size() && !lines[i].isEmpty(); ++i) {
        section.append(lines[i]);
    }
    return section;
}

}  // namespace

TEST_F(MonitorTest, SaveWritesTheSessionAsShownUnderItsHeadings) {
    // The name under key 5 is the one expected in the voice command line below.
    WriteVoiceNameFile("[VCMD_210AW01E]\nTITLE=English\n5=Good boy\n[VDIC_210AW01E]\n3=sit\n");
    StartSim();
    ASSERT_TRUE(StartMonitor());
    // The robot hears a command now rather than in some seconds, so every list has lines.
    m_sim->QueuePayload(Command::SemData, MakeSemRecord(1, 0x00010301, 0x00020005));
    for (int tick = 0; tick < 3; ++tick) {
        View().OnTimer();
    }
    // Pinned before saving: if this list were empty, the later comparison of its section would
    // pass with nothing in it.
    ASSERT_EQ(LinesOf(View().VoiceCommands()), QStringList{"VCmd#5 Good boy - SCOLD"});
    // ReadText decodes UTF-8, so another encoding or trimmed white space would show up as a
    // difference in the event log section.
    View().EventLog()->addItem(QString::fromUtf8("caf\xc3\xa9 \t tab"));  // kept as it is

    SaveAnswer answer;
    answer.m_path = QFileInfo("session.txt").absoluteFilePath();
    m_app->MainFrame()->OnFileSave();
    EXPECT_EQ(answer.m_asked, 1);  // no document yet
    // The folder is left open; only a slash, then the name with eight digits and six digits, is
    // required.
    EXPECT_TRUE(
        QRegularExpression("/Korvalis-\\d{8}-\\d{6}\\.txt$").match(answer.m_proposed).hasMatch())
        << answer.m_proposed.toStdString();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join('|').toStdString();
    const QString report = ReadText(answer.m_path);
    const QStringList lines = report.split('\n');
    // The first four lines are fixed by the simulator and can be compared whole; the date changes
    // from run to run, so only its shape is checked.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Korvalis session report",
                                            "Robot address: " + AddressText() + " (connected)",
                                            "Memory stick: ERF-210AW01E", "Robot software: 2.52"}));
    EXPECT_EQ(lines.value(4), QStringLiteral("Korvalis version: ") + korva::kVersion);
    EXPECT_TRUE(QRegularExpression("^Date: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(lines.value(5))
                    .hasMatch())
        << lines.value(5).toStdString();
    // The sections are compared with the live lists before the test runs its next tick, which
    // could change them.
    EXPECT_EQ(Section(report, "Event log"), LinesOf(View().EventLog()));
    EXPECT_EQ(Section(report, "Voice commands"), LinesOf(View().VoiceCommands()));
    EXPECT_EQ(Section(report, "Voice dictionary"), LinesOf(View().VoiceDictionary()));
    EXPECT_EQ(Section(report, "Moods"), LinesOf(View().MoodsList()));
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), "session.txt - Korvalis");

    // Save again goes to the same report, newer, without asking.
    View().OnTimer();
    // Added after the tick, so that it is the last line of the log when the report is written.
    View().EventLog()->addItem("one more line");
    m_app->MainFrame()->OnFileSave();
    // The count runs on from the first save, so 1 means no second question.
    EXPECT_EQ(answer.m_asked, 1);
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    EXPECT_EQ(Section(ReadText(answer.m_path), "Event log").last(), "one more line");
}

TEST_F(MonitorTest, SaveAsProposesATimedTextFileAndAsksBeforeReplacingOne) {
    ASSERT_TRUE(StartMonitor());  // nothing listens: a report of a monitor left disconnected
    m_messages.Clear();           // "AIBO not found"
    SaveAnswer answer;
    const QString existing = QFileInfo("precious.txt").absoluteFilePath();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // save looks at the file.
    std::ofstream("precious.txt") << "keep me";
    answer.m_path = existing;

    m_messages.AnswerQuestionsWith(MessageAnswer::No);
    m_app->MainFrame()->OnFileSaveAs();
    EXPECT_TRUE(
        QRegularExpression("/Korvalis-\\d{8}-\\d{6}\\.txt$").match(answer.m_proposed).hasMatch())
        << answer.m_proposed.toStdString();
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_EQ(m_messages.Texts()[0], existing + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadText(existing), "keep me");
    // A refused replacement must not take over the chosen name either.
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), "Untitled - Korvalis");

    // Cleared so that the count of 1 below belongs to the second save alone.
    m_messages.Clear();
    m_messages.AnswerQuestionsWith(MessageAnswer::Yes);
    m_app->MainFrame()->OnFileSaveAs();
    EXPECT_EQ(m_messages.Texts().size(), 1);
    const QString report = ReadText(existing);
    EXPECT_TRUE(report.startsWith("Korvalis session report\nRobot address: " + AddressText() +
                                  " (not connected)\nMemory stick: unknown\n"))
        << report.toStdString();
    EXPECT_EQ(Section(report, "Event log"), QStringList{"disconnected"});

    // Cancelling the dialog writes nothing.
    answer.m_path.clear();
    m_messages.Clear();
    m_app->MainFrame()->OnFileSaveAs();
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// The document named on the command line or opened is where Save Report (Ctrl+S, from the menu
// or wherever the focus is) writes, without a question; Save Report As still asks.
TEST_F(MonitorTest, SaveWritesIntoTheDocumentWithoutAskingAndSaveAsStillAsks) {
    const struct {
        const char* what;
        const char* saveItem;
        std::function<bool(const QString& document)> start;
    } cases[] = {
        {"named on the command line", "saveAction",
         [this](const QString& document) {
             // Built here instead of through StartMonitor, because the document has to be among
             // the arguments.
             m_app = std::make_unique<CKorvalisApp>();
             return m_app->InitInstance({QStringLiteral("--address"), AddressText(), document});
         }},
        {"opened", "saveReportAction",
         [this](const QString& document) {
             return StartMonitor() && m_app->OpenDocumentFile(document);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString document = QFileInfo(QStringLiteral("notes.txt")).absoluteFilePath();
        // Written afresh in each round, as the save of the round before replaced the text with a
        // report.
        std::ofstream("notes.txt") << "my notes";
        ASSERT_TRUE(c.start(document));
        EXPECT_EQ(m_app->MainFrame()->windowTitle(), "notes.txt - Korvalis");
        View().EventLog()->addItem(QStringLiteral("a line of this session"));
        // With no simulator running, starting can leave a message of its own, which would spoil
        // the check after the save.
        m_messages.Clear();
        // Made inside the loop so that each round counts its questions from 0.
        SaveAnswer answer;
        answer.m_path = QFileInfo(QStringLiteral("elsewhere.txt")).absoluteFilePath();

        m_app->MainFrame()->findChild<QAction*>(QString::fromLatin1(c.saveItem))->trigger();
        EXPECT_EQ(answer.m_asked, 0);
        EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join('|').toStdString();
        const QString report = ReadText(document);
        EXPECT_TRUE(report.startsWith(QStringLiteral("Korvalis session report\n")))
            << report.toStdString();
        EXPECT_EQ(Section(report, "Event log").last(), "a line of this session");
        EXPECT_EQ(m_app->MainFrame()->windowTitle(), "notes.txt - Korvalis");

        m_app->MainFrame()->OnFileSaveAs();
        EXPECT_EQ(answer.m_asked, 1);
        EXPECT_TRUE(QRegularExpression("/Korvalis-\\d{8}-\\d{6}\\.txt$")
                        .match(answer.m_proposed)
                        .hasMatch())
            << answer.m_proposed.toStdString();
        EXPECT_TRUE(ReadText(answer.m_path).startsWith(QStringLiteral("Korvalis session report")));
        // Save As makes the new file the document, so the title leaves notes.txt.
        EXPECT_EQ(m_app->MainFrame()->windowTitle(), "elsewhere.txt - Korvalis");
        // The next round creates its application before assigning it, so without this two would
        // exist at once.
        m_app.reset();
        // Left in place, the file would bring up the replace question in the next round.
        QFile::remove(answer.m_path);
    }
}

TEST_F(MonitorTest, ReportIntoAFolderThatCannotBeWrittenSaysSoAndKeepsTheName) {
    ASSERT_TRUE(StartMonitor());
    m_messages.Clear();
    SaveAnswer answer;
    // The folder is missing, so the file can't exist either: no replace question comes first, and
    // the failure is the only message.
    answer.m_path = "/nonexistent-korva-folder/report.txt";
    m_app->MainFrame()->OnFileSaveAs();
    EXPECT_EQ(m_messages.Texts(), QStringList{"Cannot save /nonexistent-korva-folder/report.txt."});
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), "Untitled - Korvalis");
}
