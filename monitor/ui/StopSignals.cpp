/*
 * Carries signals from the handler to the event loop through a non-blocking socket pair. The pair
 * is file-wide because a handler receives no object, so one instance at a time owns it.
 */
#include "monitor/ui/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

namespace {

int s_pipe[2] = {-1, -1};

void OnSignal(int signalNumber) {
    // write may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const auto byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool SetHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

}  // namespace

CStopSignals::CStopSignals(QObject* parent) : QObject(parent) {
    // A second instance finds the pair taken and stays inert.
    if (s_pipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s_pipe) != 0) {
        return;
    }
    m_ownsPipe = true;
    if (!SetHandler(SIGINT, OnSignal) || !SetHandler(SIGTERM, OnSignal)) {
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CStopSignals::OnReadable);
}

CStopSignals::~CStopSignals() {
    if (!m_ownsPipe) {
        return;
    }
    // Handlers go first, so none writes to a closed descriptor.
    SetHandler(SIGINT, SIG_DFL);
    SetHandler(SIGTERM, SIG_DFL);
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void CStopSignals::OnReadable() {
    char byte = 0;
    int last = 0;
    // Drains everything queued: SIGINT then SIGTERM (2, 15) emits once, with 15.
    while (::read(s_pipe[0], &byte, 1) == 1) {
        last = byte;
    }
    emit StopRequested(last);
}
