// Guards "View > Zoom": the whole form scales with the pictures drawn pixel by pixel, the
// window fits it, 100 % is the form as drawn, and the zoom and the window's place are
// remembered for the next run.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QTest>

#include "monitor/ColorMapPanel.h"
#include "monitor/PhotoPanel.h"
#include "monitor/RadarPanel.h"
#include "platform/DialogLayout.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// Every control placed in dialog units, by its place in the form's list of children.
QMap<int, QRect> ControlGeometries(const QWidget& form) {
    QMap<int, QRect> geometries;
    const QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (controls[i]->property(kDialogRectProperty).isValid() ||
            controls[i]->property(kDialogPosProperty).isValid()) {
            geometries.insert(static_cast<int>(i), controls[i]->geometry());
        }
    }
    return geometries;
}

void TriggerMenuItem(CMainFrame& frame, const char* name) {
    QAction* item = frame.findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
}

}  // namespace

TEST_F(MonitorTest, ZoomScalesTheWholeFormAndHundredPercentIsTheFormAsDrawn) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    CKorvaView& view = View();
    const QMap<int, QRect> drawn = ControlGeometries(view);
    const QSize formSize = view.size();
    const QSize frameSize = frame.size();
    const qreal points = view.font().pointSizeF();
    ASSERT_GT(drawn.size(), 40);

    for (const int percent : {150, 200, 300}) {
        SCOPED_TRACE(percent);
        frame.SetZoomPercent(percent);
        const double zoom = percent / 100.0;
        EXPECT_NEAR(view.width(), formSize.width() * zoom, 2 * zoom);
        EXPECT_NEAR(view.height(), formSize.height() * zoom, 2 * zoom);
        EXPECT_DOUBLE_EQ(view.font().pointSizeF(), points * zoom);
        // The window fits the form: no smaller, and no larger than the form and its menu.
        EXPECT_GE(frame.width(), view.width());
        EXPECT_LE(frame.width(), view.width() + 2);
        EXPECT_GE(frame.height(), view.height());

        const QMap<int, QRect> zoomed = ControlGeometries(view);
        for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
            const QRect was = it.value();
            const QRect now = zoomed.value(it.key());
            // Rounded once from dialog units, so within a pixel or two of the factor.
            EXPECT_NEAR(now.x(), was.x() * zoom, 1 + zoom) << it.key();
            EXPECT_NEAR(now.y(), was.y() * zoom, 1 + zoom) << it.key();
            if (qobject_cast<QLabel*>(view.children().value(it.key())) == nullptr) {
                EXPECT_NEAR(now.width(), was.width() * zoom, 1 + zoom) << it.key();
                EXPECT_NEAR(now.height(), was.height() * zoom, 1 + zoom) << it.key();
            }
        }
        // Pictures grow by exactly the factor, inside their frames.
        EXPECT_EQ(view.PhotoPanel()->contentsRect().size(),
                  QSize(qRound(176 * zoom), qRound(144 * zoom)));
        EXPECT_EQ(view.MapPanel(5)->contentsRect().size(),
                  QSize(qRound(88 * zoom), qRound(72 * zoom)));
    }

    TriggerMenuItem(frame, "zoomReset");  // Ctrl+0
    EXPECT_EQ(view.ZoomPercent(), 100);
    EXPECT_EQ(ControlGeometries(view), drawn);
    EXPECT_EQ(view.size(), formSize);
    EXPECT_EQ(frame.size(), frameSize);
    EXPECT_EQ(view.PhotoPanel()->contentsRect().size(), QSize(176, 144));
}

TEST_F(MonitorTest, ZoomInAndOutStepThroughTheFourSizesAndStopAtTheEnds) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    const struct {
        const char* item;
        int percent;
    } steps[] = {{"zoomIn", 150},  {"zoomIn", 200},  {"zoomIn", 300},  {"zoomIn", 300},
                 {"zoomOut", 200}, {"zoom100", 100}, {"zoomOut", 100}, {"zoom300", 300}};
    for (const auto& step : steps) {
        TriggerMenuItem(frame, step.item);
        EXPECT_EQ(View().ZoomPercent(), step.percent) << step.item;
        EXPECT_TRUE(
            frame.findChild<QAction*>(QStringLiteral("zoom%1").arg(step.percent))->isChecked());
    }
}

TEST_F(MonitorTest, PicturesAreZoomedPixelByPixelWithoutSmoothing) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_app->MainFrame()->SetZoomPercent(300);
    View().OnTimer();
    ASSERT_TRUE(View().PhotoPanel()->HasBuffer());
    const FrameBuffer& frame = View().PhotoPanel()->GetBuffer();
    const QImage shown = View().PhotoPanel()->grab(View().PhotoPanel()->contentsRect()).toImage();
    ASSERT_EQ(shown.size(), QSize(528, 432));
    int compared = 0;
    for (int y = 0; y < 144; y += 7) {
        for (int x = 0; x < 176; x += 5) {
            const std::size_t at = static_cast<std::size_t>((143 - y) * 528 + x * 3);
            const QColor pixel(frame[at + 2], frame[at + 1], frame[at]);
            // All nine screen pixels of a picture pixel carry its colour unchanged.
            for (const QPoint d : {QPoint(0, 0), QPoint(2, 0), QPoint(0, 2), QPoint(2, 2)}) {
                ASSERT_EQ(shown.pixelColor(3 * x + d.x(), 3 * y + d.y()), pixel) << x << ',' << y;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
    const QImage map = View().MapPanel(0)->grab(View().MapPanel(0)->contentsRect()).toImage();
    EXPECT_EQ(map.size(), QSize(264, 216));
    EXPECT_GT(View().EyeRadar()->grab().width(), 3 * 200);
}

TEST_F(MonitorTest, ZoomAndWindowPlaceAreRememberedForTheNextRun) {
    ASSERT_TRUE(StartMonitor());
    m_app->MainFrame()->SetZoomPercent(200);
    m_app->MainFrame()->move(60, 50);
    m_app->MainFrame()->close();
    m_app.reset();

    ASSERT_TRUE(StartMonitor());
    EXPECT_EQ(View().ZoomPercent(), 200);
    EXPECT_TRUE(m_app->MainFrame()->findChild<QAction*>("zoom200")->isChecked());
    EXPECT_EQ(View().PhotoPanel()->contentsRect().size(), QSize(352, 288));
    EXPECT_EQ(m_app->MainFrame()->pos(), QPoint(60, 50));
}
