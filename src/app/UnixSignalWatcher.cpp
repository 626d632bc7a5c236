#include "app/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// Every signal that ends a desktop program's session: a terminal that
// closes (HUP), a logout or logind ending the session's scope (TERM, then
// HUP), Ctrl+C (INT) and Ctrl+\ (QUIT).
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void handleSignal(int number)
{
    // Only async-signal-safe work here: hand the number to the event loop.
    const char byte = char(number);
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent) : QObject(parent)
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1) {
            emit terminationRequested(int(byte));
        }
    });
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : endingSignals) {
        struct sigaction before = {};
        // Started with nohup: the hang-up is not the app's to answer.
        if (number == SIGHUP && ::sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(number, &action, nullptr);
    }
}

// The handlers stay: a signal that comes while the app ends (a second one
// after the first began the quit) is one more request for the end under
// way, never a cut through the changes it keeps. Once nothing reads the
// pipe, it is dropped there.
UnixSignalWatcher::~UnixSignalWatcher() = default;
