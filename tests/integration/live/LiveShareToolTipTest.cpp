// Guards the live field's tooltip: sharing beyond loopback, it carries the warning and the
// addresses a viewer can use for as long as the sharing lasts; on loopback, only the field's text.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include "monitor/core/KorvalisOptions.h"
#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/LiveShare.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

const QString kWarning = QStringLiteral(
    ": anyone who can reach this address sees the robot's camera and hears its microphone");

TEST_F(MonitorTest, TheLiveFieldsTooltipWarnsWhileSharingBeyondLoopback) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    CLinkStatusBar& bar = *frame.LinkStatusBar();
    auto* field = bar.findChild<QLabel*>(QStringLiteral("statusLive"));
    ASSERT_NE(field, nullptr);

    ASSERT_TRUE(frame.ShareLiveOfThisRun(LiveEndpoint{{0, 0, 0, 0}, 0}, {}));
    const QString port = QString::number(frame.LiveShare()->EndpointText().section(':', 1).toInt());
    const QString warning = "live view at 0.0.0.0:" + port + kWarning;
    EXPECT_TRUE(bar.LiveToolTip().startsWith(warning + "\n")) << bar.LiveToolTip().toStdString();
    EXPECT_TRUE(bar.LiveToolTip().endsWith("\nws://127.0.0.1:" + port))
        << bar.LiveToolTip().toStdString();
    // The field's own text first, then what it warns of; the text itself stays short.
    EXPECT_EQ(field->toolTip(), bar.LiveText() + "\n" + bar.LiveToolTip());
    EXPECT_FALSE(bar.LiveText().contains(kWarning));

    frame.findChild<QAction*>(QStringLiteral("shareLive"))->trigger();
    EXPECT_TRUE(bar.LiveToolTip().isEmpty());

    ASSERT_TRUE(frame.ShareLiveOfThisRun(LiveEndpoint{{127, 0, 0, 1}, 0}, {}));
    EXPECT_TRUE(bar.LiveToolTip().isEmpty());
    EXPECT_EQ(field->toolTip(), bar.LiveText());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

}  // namespace
