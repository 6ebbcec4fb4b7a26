#include "platform/InputState.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/X11StopKeys.h"

namespace {

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

bool IsStopInput(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
    }
}

// The X server's Display, when the program runs on X11.
void* X11Display() {
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp != nullptr
                        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                        : nullptr) {
        return x11->display();
    }
#endif
    return nullptr;
}

class StopKeyFilter : public QObject {
public:
    bool escapeDown = false;
    bool leftDown = false;
    bool rightDown = false;
    bool swallowing = false;
    // A stop key or button went down while input was taken, even if it is up again.
    bool pressedSinceBegin = false;
    // After a loop that a held key or button stopped: its repeats and its release still belong
    // to the stop, not to the window under it, until it is let go.
    bool drainingHeld = false;

    [[nodiscard]] bool AnyDown() const { return escapeDown || leftDown || rightDown; }

    // Takes the keyboard and buttons as they really are, where the system can tell: a window
    // that closed on a press may never see its release.
    void Resync() {
        if (const std::optional<StopKeysState> real = QueryX11StopKeys(X11Display())) {
            escapeDown = real->escape;
            leftDown = real->leftButton;
            rightDown = real->rightButton;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        Record(event);
        if (swallowing && IsInputEvent(event->type())) {
            pressedSinceBegin = pressedSinceBegin || AnyDown();
            return true;
        }
        if (drainingHeld && IsStopInput(event)) {
            // A busy program can take a repeat's release for the real one; the server knows.
            Resync();
            drainingHeld = AnyDown();
            return true;
        }
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            // A dialog that took an Escape press is gone; its release may go nowhere.
            Resync();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Record(QEvent* event) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* key = static_cast<QKeyEvent*>(event);
                // Auto-repeat sends release/press pairs (or presses alone) while the key stays
                // down: a press of any kind means down, only a real release means up.
                if (key->key() == Qt::Key_Escape) {
                    if (event->type() == QEvent::KeyPress) {
                        escapeDown = true;
                    } else if (!key->isAutoRepeat()) {
                        escapeDown = false;
                    }
                }
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                const auto buttons = static_cast<QMouseEvent*>(event)->buttons();
                leftDown = buttons.testFlag(Qt::LeftButton);
                rightDown = buttons.testFlag(Qt::RightButton);
                break;
            }
            default:
                break;
        }
    }
};

StopKeyFilter* s_filter = nullptr;

}  // namespace

namespace InputState {

void Install() {
    if (s_filter == nullptr) {
        s_filter = new StopKeyFilter;
        s_filter->setParent(qApp);
        qApp->installEventFilter(s_filter);
    }
}

void BeginLoop() {
    Install();
    s_filter->Resync();
    s_filter->drainingHeld = false;
    s_filter->swallowing = true;
    s_filter->pressedSinceBegin = false;
}

void PumpEvents() {
    QApplication::processEvents(QEventLoop::AllEvents);
}

bool StopKeysDown() {
    return s_filter != nullptr &&
           (s_filter->escapeDown || s_filter->leftDown || s_filter->rightDown);
}

bool StopPressedSinceBeginLoop() {
    return s_filter != nullptr && s_filter->pressedSinceBegin;
}

void EndLoop() {
    if (s_filter == nullptr) {
        return;
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    s_filter->swallowing = false;
    s_filter->Resync();
    s_filter->drainingHeld = s_filter->AnyDown();
}

}  // namespace InputState
