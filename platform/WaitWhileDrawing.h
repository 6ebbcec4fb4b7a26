#pragma once
// Waiting on the window's thread for work on another thread without freezing the window: the
// thread's events go on (painting, timers, queued calls such as a hand-off's), user input only
// when asked for, until the wait is over.

#include <functional>

#include "platform/HandOff.h"

class QObject;

enum class WaitInput { Held, Handled };

// Turns this thread's event loop until done() holds; afterEvents (when given) runs each time
// the loop has handled what came. Waits may nest: an inner one ends with its own condition.
void WaitWhileDrawing(const std::function<bool()>& done, WaitInput input,
                      const std::function<void()>& afterEvents = {});

// A hand-off's wake for an owner on context's thread: `run` (which runs what was handed over)
// becomes a queued call there. Context must outlive the hand-off's last wake (stop the worker
// first); a call still queued when it goes is dropped with it.
[[nodiscard]] HandOff::Wake QueuedWake(QObject* context, std::function<void()> run);
