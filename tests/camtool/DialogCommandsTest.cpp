// Guards the dialog's three commands run to their end inside the button handlers: the
// preview window, the LAN test's status window and the capture with its compressor dialog,
// and the window's thread that goes on handling events while a command waits for the robot.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <functional>

#include "avi/AviWriter.h"
#include "camtool/CaptureStats.h"
#include "camtool/CompressorDialog.h"
#include "camtool/PreviewGeometry.h"
#include "camtool/PreviewWindow.h"
#include "link/Protocol.h"
#include "tests/camtool/AviProbe.h"
#include "tests/camtool/DialogFixture.h"

namespace {

// Hidden windows are passed over, so a null result also covers a window that exists but is no
// longer shown.
QWidget* FindTopLevel(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) {
            return widget;
        }
    }
    return nullptr;
}

// Answers the compressor dialog as soon as it is up (it runs modally inside the capture).
void AnswerCompressorDialog(std::optional<CompressorChoice> answer, int triesLeft = 200) {
    // The first try runs as soon as events are handled, later ones 10 ms apart, about two seconds
    // in all. This has to be called before the button is clicked: the click returns only when the
    // command has ended, and the timer fires in the event loop that runs meanwhile.
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [answer, triesLeft] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* compressor = dynamic_cast<CompressorDialog*>(dialog);
        // The casts give null both when no modal window is up and when it is a different one, so
        // either case is tried again.
        if (compressor == nullptr) {
            if (triesLeft > 0) {
                AnswerCompressorDialog(answer, triesLeft - 1);  // not up yet
            }
            return;
        }
        // An empty answer stands for Cancel.
        if (answer) {
            compressor->SetChoice(*answer);
            compressor->accept();
        } else {
            compressor->reject();
        }
    });
}

class PreviewTest : public LumivorDialogTest {
protected:
    void SetUp() override {
        LumivorDialogTest::SetUp();
        // Audio is checked by default. With it off, these tests deal with pictures alone; the
        // sound test checks it again.
        Control<QCheckBox>("audioCheck")->setChecked(false);
    }
};

// The stop is read after connecting and before the first pass: the robot serves one connection but
// sees neither picture command.
TEST_F(PreviewTest, EscapeHeldBeforePreviewConnectsAndRunsNoPass) {
    StartSim();
    HoldStopKey();
    Control<QPushButton>("previewButton")->click();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    EXPECT_EQ(m_sim->ConnectionsServed(), 1);
    EXPECT_FALSE(SimSaw(Command::Yuv10));
    EXPECT_FALSE(SimSaw(Command::Jpeg));
    EXPECT_EQ(Dialog().PreviewFramesShown(), 0);
    EXPECT_FALSE(Dialog().Session().Link().IsOpen());
    EXPECT_EQ(FindTopLevel(kPreviewTitle), nullptr);
}

TEST_F(PreviewTest, EnterInTheDialogStartsThePreview) {
    StartSim();
    HoldStopKey();
    QTest::keyClick(&Dialog(), Qt::Key_Return);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    EXPECT_EQ(m_sim->ConnectionsServed(), 1) << "Preview connected";
    EXPECT_TRUE(Dialog().isVisible());
}

TEST_F(PreviewTest, EscapeStillRepeatingAfterTheLoopDoesNotCloseTheDialog) {
    StartSim();
    HoldStopKeyAfter(200);
    Control<QPushButton>("previewButton")->click();
    // The last argument marks the event as an auto-repeat. It is built by hand because
    // QTest::keyClick sends a fresh press, which is the very thing that does close the dialog
    // further down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&Dialog(), &repeat);
    EXPECT_TRUE(Dialog().isVisible());
    ReleaseStopKey();
    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog().isVisible()) << "a fresh press still closes it";
}

struct PreviewCase {
    const char* colourRadio;
    bool keepAspect;
};

TEST_F(PreviewTest, ShowsFramesInAFramelessWindowPlacedByTheGeometryRule) {
    const PreviewCase cases[] = {
        {"colourNone", true}, {"colourBorder", true}, {"colourSide", true}, {"colourSide", false}};
    StartSim();
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(std::string(c.colourRadio) + (c.keepAspect ? " aspect" : " full"));
        Control<QRadioButton>(c.colourRadio)->setChecked(true);
        Control<QCheckBox>("aspectRatioCheck")->setChecked(c.keepAspect);
        QRect seen;
        Qt::WindowFlags flags;
        QImage picture;
        QString notice;
        const QObject scope;  // the timer dies with this pass of the table if it never fired
        // The click below returns only after the preview has ended and its window has gone, so
        // everything about the window is copied out from this timer while the loop still runs, and
        // checked afterwards.
        QTimer::singleShot(400, &scope, [&] {
            auto* window = dynamic_cast<PreviewWindow*>(FindTopLevel(kPreviewTitle));
            if (window != nullptr) {
                seen = window->geometry();
                flags = window->windowFlags();
                picture = window->Picture();
                notice = window->Notice();
            }
            // Held even when no window was found, since otherwise the preview would never end. The
            // rectangle then stays empty and the geometry check fails.
            HoldStopKey();
        });
        Control<QPushButton>("previewButton")->click();
        // A key still held would end the next row's preview before its first frame.
        ReleaseStopKey();
        EXPECT_TRUE(m_messages.Texts().isEmpty());
        EXPECT_GT(Dialog().PreviewFramesShown(), 0);
        EXPECT_FALSE(Dialog().Session().Link().IsOpen());

        CameraSetup setup;
        RobotAddress address{};
        // The controls have not changed since the preview, so this gives the display size that the
        // preview worked with.
        ASSERT_TRUE(Dialog().BuildSetup(setup, address));
        const QRect screen = Dialog().screen()->geometry();
        const ScreenRect expected = PreviewGeometry(
            screen.width(), screen.height(), setup.displayWidth, setup.displayHeight, c.keepAspect);
        EXPECT_EQ(seen, QRect(expected.x, expected.y, expected.width, expected.height));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(notice, kPreviewStopHint) << "how to stop, in the first seconds";
        ASSERT_EQ(picture.size(), QSize(setup.displayWidth, setup.displayHeight));
        // In the side layout the map covers columns 178 to 265 and rows 36 to 107, so (265, 107)
        // is its last cell.
        if (setup.colourMode == ColourMode::Side) {
            // The merged map's grey shows beside the picture, right way up.
            EXPECT_EQ(QColor(picture.pixel(265, 107)), QColor(192, 192, 192));
            // This pixel lies to the right of the map and above it, where nothing is drawn.
            EXPECT_EQ(QColor(picture.pixel(267, 0)), QColor(0, 0, 0));
        }
    }
}

TEST_F(PreviewTest, PlaysTheRobotsSoundWhileAudioIsChecked) {
    StartSim();
    // Sound enough for a second: more than plays before the stop, so the window says it waits.
    for (int i = 0; i < 3; ++i) {
        m_sim->QueuePayload(Command::AudioChunks, std::vector<std::uint8_t>(20560, 0));
    }
    Control<QCheckBox>("audioCheck")->setChecked(true);
    HoldStopKeyAfter(300);
    Control<QPushButton>("previewButton")->click();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    EXPECT_TRUE(SimSaw(Command::AudioStart));
    EXPECT_TRUE(SimSaw(Command::AudioChunks));
    EXPECT_TRUE(Dialog().PreviewSaidFinishingSound());
}

TEST(PreviewWindowNotice, TheStopHintGoesAfterThreeSecondsThenFinishingSoundShows) {
    PreviewWindow window(nullptr);
    window.show();
    EXPECT_EQ(window.Notice(), kPreviewStopHint);
    QElapsedTimer shown;
    shown.start();
    // The wait handles events, which lets the window's own timing run. Twenty seconds is only the
    // limit for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Notice().isEmpty(); }, 20000));
    // The clock here starts after show(), so it can read a little less than the hint's full time;
    // the 100 ms allow for that.
    EXPECT_GE(shown.elapsed(), kPreviewHintMs - 100);
    window.ShowFinishingSound();
    EXPECT_EQ(window.Notice(), kPreviewFinishingSound);
}

TEST_F(LumivorDialogTest, TestLanCountsPicturesInTheStatusWindowUntilStopped) {
    StartSim();
    QString status;
    QString stats;
    const QObject scope;
    // Half a second in, the status window is open and has had statistics. Its texts are copied
    // here because it is gone once the click returns.
    QTimer::singleShot(500, &scope, [&] {
        if (CCaptureStatusDlg* window = Dialog().Ui().StatusWindow()) {
            status = window->Status();
            stats = window->Stats();
        }
        HoldStopKey();
    });
    Control<QPushButton>("testLanButton")->click();
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    EXPECT_EQ(status, "LAN Test");
    EXPECT_TRUE(stats.startsWith("captured ")) << stats.toStdString();
    EXPECT_EQ(Dialog().Ui().StatusWindow(), nullptr);
    EXPECT_FALSE(Dialog().Session().Link().IsOpen());
    const std::string& text = Dialog().Session().Stats().LastText();
    // More than ten, because the text has a frame rate line only from the eleventh frame on, and
    // that line is looked for below.
    EXPECT_GT(Dialog().Session().Stats().Frames(), 10);
    EXPECT_NE(text.find("\nOverall: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nPeak: "), std::string::npos) << text;
    EXPECT_NE(text.find(" frames per sec\n"), std::string::npos) << text;
    EXPECT_FALSE(SimSaw(Command::AudioChunks)) << "the test fetches no sound";
    // The figures stay readable in the dialog once the status window has gone.
    auto* last = Control<QPlainTextEdit>("lanStats");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isReadOnly());
    // The box holds the text without its final newline, so one is added before comparing.
    EXPECT_EQ(last->toPlainText().toStdString() + "\n", text);
}

TEST_F(LumivorDialogTest, TestLanWithoutARobotSaysFailedToConnect) {
    const auto address = UniqueLoopbackAddress();  // nobody listens there
    const char* ids[] = {"addressBox1", "addressBox2", "addressBox3", "addressBox4"};
    for (int i = 0; i < 4; ++i) {
        Edit(ids[i])->setText(QString::number(address[static_cast<std::size_t>(i)]));
    }
    Control<QPushButton>("testLanButton")->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{"Failed to connect"});
    EXPECT_EQ(Dialog().Ui().StatusWindow(), nullptr);
}

class CaptureDialogTest : public LumivorDialogTest {
protected:
    void SetUp() override {
        LumivorDialogTest::SetUp();
        m_path = m_dir + "/dialog.avi";
        Edit("aviFileName")->setText(QString::fromStdString(m_path));
    }
    // The writer belongs to the dialog's session, so it is closed before the base class takes the
    // fixture down.
    void TearDown() override {
        (void)Dialog().Session().Writer().Close();
        LumivorDialogTest::TearDown();
    }
    std::string m_path;
};

TEST_F(CaptureDialogTest, RecordsWithTheCompressorChosenInTheDialog) {
    StartSim();
    Control<QRadioButton>("colourBorder")->setChecked(true);
    // The dialog's answer and the stop key are both arranged before the click, which does not
    // return until the capture is over.
    AnswerCompressorDialog(CompressorChoice{CompressorChoice::Kind::MotionJpeg, 50});
    HoldStopKeyAfter(400);
    Control<QPushButton>("captureButton")->click();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    EXPECT_EQ(Dialog().Ui().StatusWindow(), nullptr);
    const int frames = Dialog().Session().Writer().VideoCount();
    EXPECT_GT(frames, 0);
    auto video = ProbeStream(m_path, "v:0");
    EXPECT_EQ(video["codec_name"], "mjpeg");
    // The size is that of the whole border layout, picture and maps together, not of the camera
    // picture alone.
    EXPECT_EQ(video["width"], "268");
    EXPECT_EQ(video["height"], "294");
    // The writer's own count has to match the packets read back from the closed file, so a frame
    // counted but not stored, or stored twice, shows up here.
    EXPECT_EQ(video["nb_read_packets"], std::to_string(frames));
    EXPECT_EQ(StreamCount(m_path), 2) << "audio is checked by default";
    EXPECT_EQ(DecodeErrors(m_path), "");
    // The next capture gets a new name beside this one instead of replacing it.
    const QString next = Edit("aviFileName")->text();
    EXPECT_NE(next.toStdString(), m_path);
    EXPECT_TRUE(next.startsWith(QString::fromStdString(m_dir) + "/Lumivor-")) << next.toStdString();
    // The folder of the finished capture is remembered in the settings, not only used for the next
    // name.
    EXPECT_EQ(ReadProfileString("Settings", "AviFolder").toStdString(), m_dir);
}

// Cancel (or Escape, which rejects the dialog) is an answer: no box follows and no file is made.
TEST_F(CaptureDialogTest, CancellingTheCompressorDialogEndsTheCaptureQuietly) {
    StartSim();
    AnswerCompressorDialog(std::nullopt);
    Control<QPushButton>("captureButton")->click();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    EXPECT_EQ(Dialog().Ui().StatusWindow(), nullptr);
    EXPECT_FALSE(Dialog().CommandRunning());
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        // The search is for the extension anywhere in the name, so a leftover with something added
        // after .avi is caught too.
        EXPECT_EQ(entry.path().filename().string().find(".avi"), std::string::npos)
            << "left behind: " << entry.path();
    }
    // The compressor is asked for before the robot is contacted, so cancelling makes no
    // connection.
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
    EXPECT_EQ(Edit("aviFileName")->text().toStdString(), m_path) << "nothing to step past";
}

TEST_F(CaptureDialogTest, AnsweringNoLeavesTheFileAndOpensNoStatusWindow) {
    StartSim();
    { std::ofstream(m_path) << "keep me"; }
    // No answer to the compressor dialog is arranged, because declining must end the capture
    // before that dialog opens. If it did open, it would wait for an answer and the test would
    // hang.
    m_messages.AnswerQuestionsWith(MessageAnswer::No);
    Control<QPushButton>("captureButton")->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{"File exists, replace ?"});
    EXPECT_EQ(Dialog().Ui().StatusWindow(), nullptr);
    EXPECT_EQ(FindTopLevel("Lumivor"), &Dialog()) << "no other window with the caption";
    std::ifstream in(m_path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
}

TEST_F(CaptureDialogTest, EscapeHeldAtTheStartLeavesHeadersAndNoFrames) {
    StartSim();
    AnswerCompressorDialog(CompressorChoice{});
    HoldStopKey();
    Control<QPushButton>("captureButton")->click();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    // Both streams are declared in the headers, the sound one because audio is checked by default,
    // though no picture follows.
    EXPECT_EQ(StreamCount(m_path), 2);
    EXPECT_EQ(ProbeStream(m_path, "v:0")["nb_read_packets"], "0");
    EXPECT_FALSE(SimSaw(Command::Yuv10));
}

// Runs `then` in the compressor dialog's OK handling, just after it accepted: what comes
// there is what a person types the instant OK is let go.
void AcceptCompressorDialogThen(std::function<void(CompressorDialog&)> then, int triesLeft = 200) {
    // Retries in the same way as AnswerCompressorDialog, and must likewise be called before the
    // click.
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [then, triesLeft] {
        auto* compressor = dynamic_cast<CompressorDialog*>(QApplication::activeModalWidget());
        if (compressor == nullptr) {
            if (triesLeft > 0) {
                AcceptCompressorDialogThen(then, triesLeft - 1);
            }
            return;
        }
        // accept() hides the dialog and sets its result, but the capture goes on only when the
        // dialog's event loop returns. `then` therefore runs between the two, with the dialog
        // still alive; the reference must not be kept beyond that call.
        compressor->accept();
        then(*compressor);
    });
}

TEST_F(CaptureDialogTest, EscapeTappedJustAfterOkStopsTheCaptureBeforeItsFirstPass) {
    // The tap reaches whichever window has the keyboard then.
    const char* targets[] = {"main dialog", "status window", "compressor dialog"};
    StartSim();
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        // Each finished capture leaves a new name in the field and a file under the old one. Both
        // are put back to the start, or the next round would record elsewhere or be asked about
        // replacing the file.
        std::filesystem::remove(m_path);
        Edit("aviFileName")->setText(QString::fromStdString(m_path));
        AcceptCompressorDialogThen([this, target](CompressorDialog& compressor) {
            QWidget* window = &compressor;
            if (std::string(target) == "main dialog") {
                window = &Dialog();
            } else if (std::string(target) == "status window") {
                // The status window is already open while the compressor is being chosen, so it
                // can receive the key.
                window = Dialog().Ui().StatusWindow();
            }
            QTest::keyClick(window, Qt::Key_Escape);
        });
        HoldStopKeyAfter(3000);  // ends a capture that missed the tap
        // The robot serves all three rounds and its count keeps growing, so each round compares
        // with its own starting value.
        const long long picturesBefore = m_sim->Counts().pictures;
        Control<QPushButton>("captureButton")->click();
        ReleaseStopKey();
        EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
        EXPECT_TRUE(Dialog().isVisible());
        // The stop came after the file was begun, so the file is there and can be probed, but
        // holds no frames.
        EXPECT_EQ(ProbeStream(m_path, "v:0")["nb_read_packets"], "0");
        EXPECT_EQ(m_sim->Counts().pictures, picturesBefore) << "a pass ran after the stop";
    }
}

TEST_F(CaptureDialogTest, TheCompressorDialogLeavesTheStatusWindowInSight) {
    StartSim();
    QRect status;
    QRect compressor;
    // Both frames are measured at the moment of OK, while the two windows exist together. The stop
    // key then ends the capture at once, as no pictures are needed here.
    AcceptCompressorDialogThen([&](CompressorDialog& dialog) {
        compressor = dialog.frameGeometry();
        status = Dialog().Ui().StatusWindow()->frameGeometry();
        HoldStopKey();
    });
    Control<QPushButton>("captureButton")->click();
    ReleaseStopKey();
    // An empty rectangle intersects nothing, so without this check the next one would pass even if
    // the callback had never run.
    ASSERT_FALSE(status.isEmpty());
    EXPECT_FALSE(compressor.intersects(status))
        << "compressor " << compressor.x() << "," << compressor.y() << " " << compressor.width()
        << "x" << compressor.height() << "; status " << status.x() << "," << status.y() << " "
        << status.width() << "x" << status.height();
    EXPECT_TRUE(Dialog().screen()->availableGeometry().contains(compressor));
}

TEST_F(CaptureDialogTest, TheWindowKeepsHandlingEventsWhileAPassWaitsAndItsStopEndsThatPass) {
    SimOptions options;
    options.bytesPerSecond = 40000;  // most of a second a picture
    StartSim(options);
    Control<QRadioButton>("yuv10Kind")->setChecked(true);
    Control<QRadioButton>("colourNone")->setChecked(true);
    Control<QCheckBox>("audioCheck")->setChecked(false);
    // Replaces the modal dialog with a ready answer. A modal dialog runs its own event loop, and
    // this test is about events being handled while the capture itself waits.
    Dialog().SetCompressorChooser([] { return std::optional(CompressorChoice{}); });
    int firings = 0;
    // Stays at -1 if the timer never gets as far as the stop, which is checked after the click.
    long long picturesAtStop = -1;
    QTimer clock;
    // Firings count only once the status window is up, since the first condition cuts the test
    // short before the increment. The timer is declared after the variables its handler uses, so
    // it is destroyed before them.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        // A tenth of a second after the status window opened: the first picture on its way.
        if (Dialog().Ui().StatusWindow() == nullptr || ++firings < 10) {
            return;
        }
        clock.stop();
        Control<QPushButton>("testLanButton")->click();  // another command meanwhile is not started
        Dialog().close();  // nor is the window closed under the capture
        picturesAtStop = m_sim->Counts().pictures;
        HoldStopKey();
    });
    clock.start(10);
    Control<QPushButton>("captureButton")->click();
    ReleaseStopKey();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    ASSERT_GE(picturesAtStop, 0) << "the window's thread stood still while the capture ran";
    // Ten timer firings took far less than the pictures' seconds on the link.
    EXPECT_LE(picturesAtStop, 2) << "the window's thread waited for the pictures";
    // The pass under way when the stop came is the last one.
    const int frames = Dialog().Session().Writer().VideoCount();
    // If the stop came with one picture served, the file may hold two frames at most: the one
    // served and the one on its way.
    EXPECT_LE(frames, picturesAtStop + 1);
    EXPECT_EQ(ProbeStream(m_path, "v:0")["nb_read_packets"], std::to_string(frames));
    // A LAN test started by the click in the timer would have made a second connection.
    EXPECT_EQ(m_sim->ConnectionsServed(), 1);
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_FALSE(Dialog().CommandRunning());
}

}  // namespace
