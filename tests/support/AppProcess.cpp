#include "AppProcess.h"
#include "TestBuildPaths.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <csignal>

QProcessEnvironment AppProcess::runEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

bool AppProcess::start(const QString& display)
{
    QProcessEnvironment env = environment;
    if (!display.isEmpty()) {
        env.insert("DISPLAY", display);
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(QUILLOMARCH_APP_BINARY), {});
    return process.waitForStarted(30000);
}

bool AppProcess::waitForLine(const QByteArray& line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!output.contains(line + '\n') && timer.elapsed() < timeoutMs) {
        if (process.state() == QProcess::NotRunning) {
            output += process.readAllStandardOutput();
            break;
        }
        process.waitForReadyRead(20);
        output += process.readAllStandardOutput();
    }
    if (output.contains(line + '\n')) {
        return true;
    }
    // The caller shows the output on failure: it then also says whether the
    // app still runs and what it wrote on its error stream.
    if (process.state() == QProcess::NotRunning) {
        output += process.exitStatus() == QProcess::CrashExit
                      ? QByteArray("\n[the app ended by a signal]\n")
                      : "\n[the app ended with status " + QByteArray::number(process.exitCode()) + "]\n";
    } else {
        output += "\n[the app still runs; no such line after " + QByteArray::number(timeoutMs) + " ms]\n";
    }
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty()) {
        output += "[its error stream, the end]\n" + errors.right(4000) + '\n';
    }
    return false;
}

void AppProcess::end()
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

QStringList AppProcess::windows()
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-root", "-children"});
    if (!xwininfo.waitForFinished(5000)) {
        return {};
    }
    QStringList found;
    static const QRegularExpression line(R"re(0x[0-9a-f]+ "([^"]*)": \("quillomarch" [^)]*\)\s+(\d+x\d+))re");
    for (const QString& text : QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n')) {
        const auto match = line.match(text);
        if (match.hasMatch()) {
            found << match.captured(1) + " " + match.captured(2);
        }
    }
    return found;
}

QString AppProcess::startXServer(QProcess& xvfb, LastClientGone lastClientGone)
{
    // -displayfd: the server picks a free display and names it once it accepts clients.
    // -noreset: as a desktop's server, which its other clients keep up, never
    // starts afresh; this one would each time its last client leaves (a
    // short-lived client of the test's own, before the app connects).
    // -terminate: it ends where it would start afresh.
    const QString end = lastClientGone == LastClientGone::goesOn ? "-noreset" : "-terminate";
    xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", end, "-screen", "0", "1024x768x24"});
    if (!xvfb.waitForStarted(30000)) {
        return {};
    }
    // As long as a start may take on a machine busy with other work.
    constexpr int startLimitMs = 60000;
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    while (!number.endsWith('\n') && xvfb.state() == QProcess::Running && waited.elapsed() < startLimitMs) {
        xvfb.waitForReadyRead(100);
        number += xvfb.readAllStandardOutput();
    }
    return number.endsWith('\n') ? ":" + QString::fromLatin1(number.trimmed()) : QString();
}
