// Guards the preview when sound is wanted but no audio device opens (SDL has no such driver).
#include <QCheckBox>
#include <QPushButton>

#include "tests/camtool/DialogFixture.h"

namespace {

using NoAudioDevice = LumivorDialogTest;

TEST_F(NoAudioDevice, PreviewWithAudioButNoDeviceSaysSoAndConnectsNowhere) {
    StartSim();
    Control<QCheckBox>("audioCheck")->setChecked(true);
    Control<QPushButton>("previewButton")->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{"No audio device\nTurn off audio and try again"});
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
}

}  // namespace
