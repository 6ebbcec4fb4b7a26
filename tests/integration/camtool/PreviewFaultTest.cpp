// Guards the dialog's Preview under a misbehaving robot (offscreen, sound through SDL's disk
// driver): stalls on every command of a pass, bad lengths and junk, a close mid-reply and a
// robot that dies and comes back. No pass outlasts the link's time-outs, no message box
// appears, the window keeps going, and the next Preview shows pictures again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <climits>
#include <iostream>
#include <memory>

#include "audio/RobotAudio.h"
#include "camtool/CameraConnection.h"
#include "camtool/LumivorDlg.h"
#include "camtool/PreviewWindow.h"
#include "link/Protocol.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "tests/guisupport/MessageRecorder.h"
#include "tests/guisupport/StopKey.h"
#include "tests/integration/camtool/SimFaults.h"

namespace {

// One row of the Preview table. colourRadio is the object name of a radio button in the dialog and
// has to match it exactly.
struct PreviewScenario {
    const char* name;
    bool jpeg;
    const char* colourRadio;
    std::vector<InjectedFault> faults;
};

void PrintTo(const PreviewScenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

std::string ScenarioName(const ::testing::TestParamInfo<PreviewScenario>& param) {
    return param.param.name;
}

constexpr std::uint8_t kAudio = Command::AudioChunks;
constexpr std::uint8_t kJpeg = Command::Jpeg;
constexpr std::uint8_t kMap = Command::ColorMap;
constexpr std::uint8_t kYuv = Command::Yuv10;

// Fields left out of a fault keep the defaults of InjectedFault. The last fault of a row decides
// whether pictures must return on the same link: the long junk row ends with ZeroAlways, so they
// must. Close offsets count from the start of the reply, so 6 lies just past the four bytes of the
// length word, within the sound.
const std::vector<PreviewScenario>& Scenarios() {
    static const std::vector<PreviewScenario> scenarios = {
        {"Yuv10StallsOnEveryCommand",
         false,
         "colourBorder",
         {{FaultKind::Stall, kYuv}, {FaultKind::Stall, kMap}, {FaultKind::Stall, kAudio}}},
        {"JpegStall", true, "colourNone", {{FaultKind::Stall, kJpeg}}},
        {"LengthsOutsideEveryWindowAndJunk",
         false,
         "colourSide",
         {{FaultKind::Length, kYuv, 31699},
          {FaultKind::LengthWordOnly, kYuv, -5},
          {FaultKind::LengthWordOnly, kMap, INT_MAX},
          {FaultKind::Length, kMap, 6337},
          {FaultKind::Length, kAudio, 20561},
          {FaultKind::LengthWordOnly, kAudio, INT_MIN},
          {FaultKind::Random, kYuv, 0, 3},
          {FaultKind::Random, kMap, 0, 3},
          {FaultKind::Random, kAudio, 0, 3},
          {FaultKind::ZeroAlways, kYuv, 0, 2}}},
        {"ClosedMidPicture", false, "colourBorder", {{FaultKind::CloseAt, kYuv, 1000, 3}}},
        {"ClosedMidSound", true, "colourNone", {{FaultKind::CloseAt, kAudio, 6, 3}}},
        {"RobotKilledAndRestarted",
         false,
         "colourBorder",
         {{FaultKind::KillSim, 0, 0, 3}, {FaultKind::RestartSim, 0, 0, 3}}},
    };
    return scenarios;
}

// Looks for a visible window by its title, so a preview that has been hidden counts as gone. The
// test relies on this for the null result after the loop.
PreviewWindow* FindPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == kPreviewTitle) {
            return dynamic_cast<PreviewWindow*>(widget);
        }
    }
    return nullptr;
}

// Works the real dialog as a user would, by its buttons and the Escape key, and sees the loop only
// through the dialog's pass hook.
class PreviewFaultTest : public ::testing::TestWithParam<PreviewScenario> {
protected:
    void SetUp() override {
        SetProfileName("Lumivor");
        SetMessageCaption("Lumivor");
        InputState::Install();
        RobotAudio::SetQueueLimit(RobotAudio::kPreviewQueueLimit);
        ASSERT_TRUE(m_sim.Start());
        m_dialog = std::make_unique<CLumivorDlg>();
        m_dialog->show();
        // findChild returns null for an unknown name and the result is used unchecked, so these
        // have to be the dialog's own object names. Each box takes one byte of the simulator's
        // address, in order.
        const char* ids[] = {"addressBox1", "addressBox2", "addressBox3", "addressBox4"};
        for (std::size_t i = 0; i < 4; ++i) {
            m_dialog->findChild<QLineEdit*>(ids[i])->setText(QString::number(m_sim.Address()[i]));
        }
        // Sound is on in every row, so faults on the sound command meet real requests.
        m_dialog->findChild<QCheckBox*>("audioCheck")->setChecked(true);
    }
    // The key is released even after a failed test, so that it does not stop the next preview at
    // once. The dialog goes while the simulator is still there.
    void TearDown() override {
        ReleaseStopKey();
        m_dialog.reset();  // its session closes the link
    }

    void Choose(const PreviewScenario& s) {
        m_dialog->findChild<QRadioButton*>(s.jpeg ? "jpegKind" : "yuv10Kind")->setChecked(true);
        m_dialog->findChild<QRadioButton*>(s.colourRadio)->setChecked(true);
    }

    // Presses Preview and runs the campaign from the dialog's pass hook, called on the window's
    // thread at the end of every pass. Escape is held when it is done.
    FaultCampaign RunPreview(const std::vector<InjectedFault>& faults) {
        std::vector<FaultStep> steps;
        for (const InjectedFault& injected : faults) {
            steps.push_back(m_sim.Step(injected));
        }
        // Stays null until the hook has found the window, which exists only once the button is
        // pressed. Until then the picture count is 0.
        PreviewWindow* window = nullptr;
        FaultCampaign campaign(
            std::move(steps), [&window] { return window != nullptr ? window->FramesShown() : 0; },
            [this] { m_sim.ClearFaults(); });
        const int messagesBefore = MessagesShown();
        int messagesAtLastPass = messagesBefore;
        m_messagesInsideLoop = 0;
        // The first call that finds the window sets the first boundary. As the hook runs at the
        // end of a pass, the preview's first pass is not timed. Once the key is held, further
        // calls are ignored; they would add boundaries to a finished campaign.
        m_dialog->SetPassHook([&] {
            if (window == nullptr) {
                window = FindPreview();
            }
            if (window == nullptr || m_stopKey.Held()) {
                return;
            }
            // Adds only the messages shown since the last call. The starting value was taken
            // before the click, so a box shown during the first pass counts too.
            m_messagesInsideLoop += MessagesShown() - messagesAtLastPass;
            messagesAtLastPass = MessagesShown();
            if (campaign.OnPassBoundary()) {
                HoldStopKey();
            }
        });
        // The code counts on click() returning only after the preview has ended, because the lines
        // below take away the hook and the key it needs.
        m_dialog->findChild<QPushButton*>("previewButton")->click();
        // The hook refers to local variables, so it has to go before this function returns.
        m_dialog->SetPassHook({});
        ReleaseStopKey();
        // The campaign still holds a function that refers to the local window pointer. After the
        // return only its results may be read; OnPassBoundary must not be called again.
        return campaign;
    }

    void HoldStopKey() { m_stopKey.Hold(); }
    void ReleaseStopKey() { m_stopKey.Release(); }

    SimUnderTest m_sim;
    std::unique_ptr<CLumivorDlg> m_dialog;
    MessageRecorder m_messages;
    StopKey m_stopKey;
    // Set back to 0 by each RunPreview, so it has to be checked before the next one.
    int m_messagesInsideLoop = 0;
};

// Runs the faults first and then a second Preview on the same dialog, which shows whether the
// first one left anything behind.
TEST_P(PreviewFaultTest, PassesStayWithinTheLinkTimeOutsAndTheNextPreviewShowsPictures) {
    const PreviewScenario& s = GetParam();
    Choose(s);
    const FaultCampaign campaign = RunPreview(s.faults);
    std::cout << campaign.Report("[ figures  ] Preview" + std::string(s.name) + ": ");
    EXPECT_TRUE(campaign.StepsDone()) << "the preview ended before its faults";
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
    EXPECT_EQ(m_messagesInsideLoop, 0);
    // The same limits as for the command loops: at least one measured pass, none over the bound,
    // and a wait of 1 s or more where the step is to end on one.
    for (const StepFigure& figure : campaign.Figures()) {
        EXPECT_GT(figure.passes, 0) << figure.name;
        EXPECT_LE(figure.longestSeconds, figure.boundSeconds) << figure.name;
        if (figure.waitExpected) {
            EXPECT_GE(figure.longestSeconds, kWaitedSeconds) << figure.name << " never happened";
        }
    }
    // Needs a row with at least one fault. After a close or a restart the running preview stays
    // without pictures, so recovery is left to the next Preview below.
    const FaultKind last = s.faults.back().kind;
    if (last != FaultKind::CloseAt && last != FaultKind::RestartSim) {
        EXPECT_TRUE(campaign.Recovered()) << "no pictures on the same link after the faults";
    }
    // Link, sound device and window must all be released when the preview ends, whatever the fault
    // was.
    EXPECT_FALSE(m_dialog->Session().Link().IsOpen());
    EXPECT_FALSE(RobotAudio::IsOpen());
    EXPECT_EQ(FindPreview(), nullptr);

    // Without faults the campaign is only a warm-up of two pictures and a recovery of three more,
    // which is where the 5 below comes from.
    const FaultCampaign next = RunPreview({});
    EXPECT_TRUE(next.Recovered()) << "the next Preview shows no pictures";
    EXPECT_GE(m_dialog->PreviewFramesShown(), 5);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, PreviewFaultTest, ::testing::ValuesIn(Scenarios()), ScenarioName);

}  // namespace
