#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

// The real binary, run as a user would on the test run's X server (never the
// offscreen platform), its standard output collected line by line.
struct AppProcess
{
    QProcess process;
    QByteArray output;
    // What the app starts with: the test run's, without a platform or a
    // Wayland session of its own. A test may change it before start().
    QProcessEnvironment environment = runEnvironment();

    // display: another X server than the test run's (":N"); empty for that one.
    bool start(const QString& display = QString());
    // Reads output until the whole line has arrived, the app has ended or the
    // time is up; the default leaves room for a start on a machine busy with
    // other work. When the line did not come, output ends with why (the app's
    // end, or that it still runs) and the end of its error stream.
    bool waitForLine(const QByteArray& line, int timeoutMs = 60000);
    QList<QByteArray> lines() const { return output.split('\n'); }
    // Ends a running app as a logout would (SIGTERM), killing it only when
    // it has not ended after as long as a quit takes on a busy machine.
    void end();

    static QProcessEnvironment runEnvironment();

    // The app's top-level X windows as "title WxH", from xwininfo.
    static QStringList windows();

    // What an X server does once its last client has left: a desktop's,
    // which its other clients keep up, goes on as it is; a bare one (xinit's,
    // a virtual display started for one program) starts afresh, and a client
    // that connects meanwhile can meet it mid-reset. `ends` stands for that
    // reset where a test can see it: the server ends instead.
    enum class LastClientGone
    {
        goesOn,
        ends,
    };
    // Starts an X server of the caller's own (it ends with the process
    // object) and gives its display, ":N"; empty when it did not start.
    static QString startXServer(QProcess& xvfb, LastClientGone lastClientGone = LastClientGone::goesOn);
};
