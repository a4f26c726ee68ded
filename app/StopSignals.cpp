#include "StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace zor {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The socket pair's ends: read on the GUI thread, written by the handler; -1 while no StopSignals exists.
int g_readEnd = -1;
volatile std::sig_atomic_t g_writeEnd = -1;

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the socket full, the signals already waiting to be read say enough.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    errno = saved;
}

void SetAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESETHAND: a second signal must find this handler again, not the default action.
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    if (g_readEnd >= 0) return;  // another one catches them already
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return;
    g_readEnd = pair[0];
    g_writeEnd = pair[1];
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::Drain);
    SetAction(OnStopSignal);
}

StopSignals::~StopSignals() {
    if (m_notifier == nullptr) return;
    SetAction(SIG_DFL);
    delete m_notifier;
    // A handler still running on another thread then writes to no descriptor rather than a reused one.
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void StopSignals::Drain() {
    unsigned char numbers[64];
    for (;;) {
        const ssize_t n = ::read(g_readEnd, numbers, sizeof numbers);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) emit Received(numbers[i]);
    }
}

}  // namespace zor
