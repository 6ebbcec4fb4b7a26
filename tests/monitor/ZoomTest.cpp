// Guards "View > Zoom": the whole form scales with the pictures drawn pixel by pixel, the
// window fits it as far as its screen allows and scrolls to the rest, 100 % is the form as
// drawn, the shortcuts work wherever the focus is, and the zoom and the window's place are
// remembered for the next run (and brought onto the screen).
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "monitor/ui/ColorMapPanel.h"
#include "monitor/ui/FormScroller.h"
#include "monitor/ui/PhotoPanel.h"
#include "monitor/ui/RadarPanel.h"
#include "platform/DialogLayout.h"
#include "platform/Profile.h"
#include "tests/monitor/MonitorFixture.h"

// Found by the tests' messages beside Qt's QRect.
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}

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

// Every widget inside the form, nested ones too (a list's scroll bars), by its place in the
// list of descendants: where it stands and whether it shows.
struct Placement {
    QString widget;  // its class in its parent
    QRect geometry;
    bool shown;
    // Where a hidden widget stands shows nowhere.
    bool operator==(const Placement& o) const {
        return widget == o.widget && shown == o.shown && (!shown || geometry == o.geometry);
    }
};

QList<Placement> Placements(const QWidget& form) {
    QList<Placement> placements;
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + " " +
                             widget->objectName() + " in " + widget->parent()->objectName();
        placements.append({name, widget->geometry(), widget->isVisibleTo(&form)});
    }
    return placements;
}

void PrintTo(const Placement& p, std::ostream* out) {
    *out << p.widget.toStdString() << ' ' << p.geometry.width() << 'x' << p.geometry.height() << '+'
         << p.geometry.x() << '+' << p.geometry.y() << (p.shown ? "" : " hidden");
}

void ExpectSamePlacements(const QList<Placement>& now, const QList<Placement>& was) {
    ASSERT_EQ(now.size(), was.size());
    for (qsizetype i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i], was[i]) << i;
    }
}

// The screens the test program has, side by side: 1024 x 768, 1280 x 1024, 1600 x 1200.
QList<QScreen*> TestScreens() {
    QList<QScreen*> screens = QGuiApplication::screens();
    std::sort(screens.begin(), screens.end(),
              [](QScreen* a, QScreen* b) { return a->geometry().x() < b->geometry().x(); });
    return screens;
}

// Appends copies of a list's own lines, so that its content stays alike and it overflows.
void AppendCopies(CLineList* list, int copies) {
    const int lines = list->count();
    for (int i = 0; i < copies; ++i) {
        list->addItem(list->LineAt(i % lines));
    }
}

// A line of the list's own words, three quarters as wide as the list at its present font.
QString WideLine(const CLineList* list) {
    const QString words = list->LineAt(list->count() - 1) + QStringLiteral(" ");
    QString line;
    while (list->fontMetrics().horizontalAdvance(line + words) <
           list->viewport()->width() * 3 / 4) {
        line += words;
    }
    return line;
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
    const ShownPicture caught(Doc().Session());
    View().OnTimer();
    ASSERT_NE(caught.Last(), nullptr);
    const FrameBuffer& frame = *caught.Last();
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
    // On the largest screen, where the window at 150 % fits whole.
    const QPoint place = TestScreens().constLast()->availableGeometry().topLeft() + QPoint(60, 50);
    m_app->MainFrame()->SetZoomPercent(150);
    m_app->MainFrame()->move(place);
    m_app->MainFrame()->close();
    m_app.reset();

    ASSERT_TRUE(StartMonitor());
    EXPECT_EQ(View().ZoomPercent(), 150);
    EXPECT_TRUE(m_app->MainFrame()->findChild<QAction*>("zoom150")->isChecked());
    EXPECT_EQ(View().PhotoPanel()->contentsRect().size(), QSize(264, 216));
    EXPECT_EQ(m_app->MainFrame()->pos(), place);
}

TEST_F(MonitorTest, EveryControlCanBeReachedAtEveryZoomOnEveryScreen) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    CKorvaView& view = View();
    QScrollArea& scroller = *frame.FormScroller();
    const QList<QScreen*> screens = TestScreens();
    ASSERT_EQ(screens.size(), 3);
    for (QScreen* screen : screens) {
        for (const int percent : kZoomSteps) {
            const QRect area = screen->availableGeometry();
            SCOPED_TRACE(testing::Message()
                         << area.width() << 'x' << area.height() << " at " << percent << " %");
            frame.SetZoomPercent(100);
            frame.move(area.topLeft() + QPoint(40, 30));
            frame.SetZoomPercent(percent);
            QApplication::sendPostedEvents();

            // The window lies wholly on its screen, the scrolled area and the status bar in it.
            EXPECT_TRUE(area.contains(frame.frameGeometry())) << frame.frameGeometry().x();
            const QRect inside = frame.rect();
            EXPECT_TRUE(inside.contains(scroller.geometry()));
            EXPECT_TRUE(inside.contains(frame.statusBar()->geometry()));
            EXPECT_TRUE(frame.statusBar()->isVisible());

            const QWidget& viewport = *scroller.viewport();
            const bool fits = frame.sizeHint().width() <= area.width() &&
                              frame.sizeHint().height() <= area.height();
            if (fits) {
                // Where the form fits, the window shows all of it and no scroll bar.
                EXPECT_EQ(viewport.size(), view.size());
                EXPECT_FALSE(scroller.horizontalScrollBar()->isVisible());
                EXPECT_FALSE(scroller.verticalScrollBar()->isVisible());
            }
            // The scroll bars reach every control: both of its far corners can be scrolled
            // into the viewport (a control wider than the viewport is seen in parts).
            for (QWidget* control : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!control->isVisibleTo(&view)) {
                    continue;
                }
                const QRect at = control->geometry();
                for (const QPoint corner : {at.topLeft(), at.bottomRight()}) {
                    scroller.ensureVisible(corner.x(), corner.y(), 1, 1);
                    const QPoint shown = view.mapTo(&viewport, corner);
                    EXPECT_TRUE(viewport.rect().contains(shown))
                        << control->objectName().toStdString() << " corner " << corner.x() << ','
                        << corner.y() << " at " << shown.x() << ',' << shown.y() << " in "
                        << viewport.width() << 'x' << viewport.height();
                }
            }
        }
    }
}

TEST_F(MonitorTest, ZoomingBackGivesEveryControlItsGeometryAtHundredPercent) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    CKorvaView& view = View();
    view.StopPolling();
    for (int i = 0; i < 5; ++i) {
        view.OnTimer();
    }
    ASSERT_GT(view.EventLog()->count(), 1);
    // Lists full beyond their height, so that more lines change no scroll bar, and a line
    // nearly as wide as the event log.
    const QString wideLine = WideLine(view.EventLog());
    view.EventLog()->addItem(wideLine);
    AppendCopies(view.EventLog(), 20);
    view.VoiceCommands()->addItem(QStringLiteral("heard"));
    AppendCopies(view.VoiceCommands(), 20);
    QApplication::sendPostedEvents();
    const QList<Placement> drawn = Placements(view);
    const QSize frameSize = frame.size();

    for (const int percent : {200, 300, 150}) {
        frame.SetZoomPercent(percent);
        // Lines that come in while zoomed are measured in the zoomed font.
        view.OnTimer();
        view.EventLog()->addItem(wideLine);
        AppendCopies(view.EventLog(), 10);
        AppendCopies(view.VoiceCommands(), 10);
        QApplication::sendPostedEvents();
        frame.SetZoomPercent(100);
        QApplication::sendPostedEvents();
        SCOPED_TRACE(percent);
        EXPECT_FALSE(view.EventLog()->horizontalScrollBar()->isVisible());
        ExpectSamePlacements(Placements(view), drawn);
        EXPECT_EQ(frame.size(), frameSize);
    }
}

TEST_F(MonitorTest, ZoomShortcutsWorkWhicheverControlHasTheFocus) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CKorvaView& view = View();
    QWidget* focusable[] = {view.EventLog(),
                            view.VoiceCommands(),
                            view.VoiceDictionary(),
                            view.MoodsList(),
                            view.findChild<QWidget*>(QStringLiteral("whiteBalanceIndoor")),
                            view.findChild<QWidget*>(QStringLiteral("clearEventLogButton")),
                            frame.FormScroller(),
                            &view};
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int percent;
    } keys[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 150},  {Qt::Key_Equal, Qt::ControlModifier, 200},
        {Qt::Key_Minus, Qt::ControlModifier, 150}, {Qt::Key_Equal, Qt::ControlModifier, 200},
        {Qt::Key_0, Qt::ControlModifier, 100},
    };
    for (QWidget* control : focusable) {
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus(Qt::MouseFocusReason);
        for (const auto& k : keys) {
            QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
            EXPECT_EQ(view.ZoomPercent(), k.percent)
                << QKeySequence(k.key).toString().toStdString();
        }
    }
    EXPECT_EQ(ReadProfileString(QStringLiteral("Window"), QStringLiteral("Zoom")), "100");
}

TEST_F(MonitorTest, ARememberedZoomOrPlaceThatNoLongerFitsIsBroughtOntoTheScreen) {
    const QList<QScreen*> screens = TestScreens();
    ASSERT_EQ(screens.size(), 3);
    const QRect small = screens[0]->availableGeometry();
    const QRect large = screens[2]->availableGeometry();
    const struct {
        const char* what;
        const char* zoom;
        QPoint place;
        QRect screen;
    } cases[] = {
        {"a large zoom on a small screen", "300", {60, 50}, small},
        {"partly past the right and bottom",
         "150",
         {large.right() - 200, large.bottom() - 100},
         large},
        {"off every screen", "200", {-5000, -5000}, small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteProfileString(QStringLiteral("Window"), QStringLiteral("Zoom"), c.zoom);
        WriteProfileString(QStringLiteral("Window"), QStringLiteral("Position"),
                           QStringLiteral("%1,%2").arg(c.place.x()).arg(c.place.y()));
        ASSERT_TRUE(StartMonitor());
        EXPECT_EQ(QString::number(View().ZoomPercent()), c.zoom);
        const QRect at = m_app->MainFrame()->frameGeometry();
        EXPECT_TRUE(c.screen.contains(at))
            << at.width() << 'x' << at.height() << '+' << at.x() << '+' << at.y();
        m_app.reset();
    }
}

// A zoom restored at start gives the window the zoom chosen in the running program gives: the
// same size, and no scroll bar where the screen has room for the whole form.
TEST_F(MonitorTest, ARestoredZoomGivesTheWindowOfTheSameZoomChosenWhileRunning) {
    const QList<QScreen*> screens = TestScreens();
    ASSERT_EQ(screens.size(), 3);
    for (QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        for (const int percent : {150, 200}) {
            SCOPED_TRACE(testing::Message()
                         << area.width() << 'x' << area.height() << " at " << percent << " %");
            WriteProfileString(QStringLiteral("Window"), QStringLiteral("Zoom"), "100");
            ASSERT_TRUE(StartMonitor());
            CMainFrame* frame = m_app->MainFrame();
            frame->move(area.topLeft() + QPoint(20, 10));
            frame->SetZoomPercent(percent);
            QApplication::sendPostedEvents();
            const QRect chosen = frame->frameGeometry();
            const bool chosenBar = frame->FormScroller()->verticalScrollBar()->isVisible();
            frame->close();
            m_app.reset();

            ASSERT_TRUE(StartMonitor());
            frame = m_app->MainFrame();
            QApplication::sendPostedEvents();
            ASSERT_EQ(View().ZoomPercent(), percent);
            EXPECT_EQ(frame->frameGeometry(), chosen);
            EXPECT_EQ(frame->FormScroller()->verticalScrollBar()->isVisible(), chosenBar);
            if (frame->sizeHint().height() <= area.height()) {
                EXPECT_FALSE(frame->FormScroller()->verticalScrollBar()->isVisible());
            }
            m_app.reset();
        }
    }
}
