#include "platform/InputState.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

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

class StopKeyFilter : public QObject {
public:
    bool escapeDown = false;
    bool leftDown = false;
    bool rightDown = false;
    bool swallowing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        Record(event);
        if (swallowing && IsInputEvent(event->type())) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Record(QEvent* event) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* key = static_cast<QKeyEvent*>(event);
                // Auto-repeat sends release/press pairs while the key stays down.
                if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
                    escapeDown = event->type() == QEvent::KeyPress;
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
    s_filter->swallowing = true;
}

void PumpEvents() {
    QApplication::processEvents(QEventLoop::AllEvents);
}

bool StopKeysDown() {
    return s_filter != nullptr &&
           (s_filter->escapeDown || s_filter->leftDown || s_filter->rightDown);
}

void EndLoop() {
    if (s_filter == nullptr) {
        return;
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    s_filter->swallowing = false;
}

}  // namespace InputState
