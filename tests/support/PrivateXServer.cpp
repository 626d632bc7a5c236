#include "PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateXServer::PrivateXServer(const char* screen)
{
    // No Qt here: it runs before the application object exists.
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        // The server outlives no test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        // -terminate: it ends once its last client has gone, which is when
        // the test process has closed every connection it had, the ones
        // closed as the process exits included; ended any sooner, it would
        // take a connection still open with it, and Xlib ends the process
        // that owns that with a failure.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-terminate", "-screen",
                 "0", screen, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        ::close(fds[0]);
        return;
    }
    // -displayfd: the server writes its display number once it accepts clients.
    QByteArray number;
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(fds[0], &c, 1)) == 1 || (got < 0 && errno == EINTR)) {
        if (got == 1) {
            if (c == '\n') {
                break;
            }
            number += c;
        }
    }
    ::close(fds[0]);
    if (number.isEmpty()) {
        return;
    }
    m_display = ':' + number;
    ::setenv("DISPLAY", m_display.constData(), 1);
}

PrivateXServer::~PrivateXServer()
{
    // Not ended here (see -terminate above); reaped once it ends, or by init.
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, WNOHANG);
    }
}
