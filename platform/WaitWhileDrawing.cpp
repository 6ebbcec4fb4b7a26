/*
 * Runs the calling thread's event loop until a condition holds, and builds the wake that gets it
 * going from another thread.
 */
#include "platform/WaitWhileDrawing.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <utility>

void WaitWhileDrawing(const std::function<bool()>& done, WaitInput input,
                      const std::function<void()>& afterEvents) {
    // Sleeps while no event is pending, so whatever makes done() true must also wake this thread.
    QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
    if (input == WaitInput::Held) {
        flags |= QEventLoop::ExcludeUserInputEvents;
    }
    while (!done()) {
        QCoreApplication::processEvents(flags);
        if (afterEvents) {
            afterEvents();
        }
    }
}

HandOff::Wake QueuedWake(QObject* context, std::function<void()> run) {
    return [context, run = std::move(run)] {
        QMetaObject::invokeMethod(context, run, Qt::QueuedConnection);
    };
}
