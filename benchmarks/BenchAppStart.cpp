// Start-up cost of the real binary: time from launch to "AppDelegate: Setup
// complete", time from SIGTERM to the end of the process once it has started,
// and resident memory once the app sits idle after its start-up steps (main
// window open, no web view). Needs an X server:
//   xvfb-run -a build/bin/BenchAppStart
// Arg 0: the app's own choice of GL for this machine (without a GPU render
// node: none); arg 1: GL kept because the user asked for the GLX integration,
// which is what a machine without a render node paid before.
#include "TestBuildPaths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// Each launch gets fresh private folders, as on a first start.
QProcessEnvironment privateEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = home.path();
    env.insert("HOME", root);
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root);
    env.remove("QT_QPA_PLATFORM");
    QSettings settings(root + "/config/Quillomarch/Quillomarch.conf", QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    // No machine here reaches the internet; a closed port answers at once.
    settings.setValue("freeDictionaryBaseURL", "http://127.0.0.1:9");
    settings.setValue("wiktionaryBaseURL", "http://127.0.0.1:9/wiktionary");
    return env;
}

// A "Name:   123 kB" figure of a /proc file.
qint64 kibFrom(const QString& path, const QByteArray& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Arg 1 keeps GL as a user's own setting would.
QProcessEnvironment environmentFor(const QTemporaryDir& home, int64_t glKept)
{
    QProcessEnvironment env = privateEnvironment(home);
    env.remove("QT_XCB_GL_INTEGRATION");
    env.remove("QT_QUICK_BACKEND");
    if (glKept == 1) {
        env.insert("QT_XCB_GL_INTEGRATION", "xcb_glx");
    }
    return env;
}

qint64 residentKiB(qint64 pid)
{
    return kibFrom(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

// Shared pages counted by their share: what the process really costs.
qint64 proportionalKiB(qint64 pid)
{
    return kibFrom(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

bool waitForLine(QProcess& process, QByteArray& output, const QByteArray& line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!output.contains(line) && timer.elapsed() < timeoutMs) {
        process.waitForReadyRead(5);
        output += process.readAllStandardOutput();
    }
    return output.contains(line);
}

void stop(QProcess& process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    process.waitForFinished(5000);
}

void BM_LaunchToSetupComplete(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess app;
        app.setProcessEnvironment(environmentFor(home, state.range(0)));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        app.start(QStringLiteral(QUILLOMARCH_APP_BINARY), {});
        if (!waitForLine(app, output, "AppDelegate: Setup complete\n", 10000)) {
            state.SkipWithError("no \"Setup complete\" line");
            stop(app);
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        stop(app);
    }
}
BENCHMARK(BM_LaunchToSetupComplete)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The quit routine waits a moment for the card to close, then ends the app:
// the goal is an end well under a second after SIGTERM.
void BM_SigtermToExit(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess app;
        app.setProcessEnvironment(privateEnvironment(home));
        QByteArray output;
        app.start(QStringLiteral(QUILLOMARCH_APP_BINARY), {});
        // Quit from an idle app, its start-up steps behind it (the last one
        // is the update check).
        if (!waitForLine(app, output, "SoftwareUpdater:", 10000)) {
            state.SkipWithError("no \"SoftwareUpdater:\" line");
            stop(app);
            break;
        }
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(app.processId()), SIGTERM);
        if (!app.waitForFinished(5000) || app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
            state.SkipWithError("no clean end after SIGTERM");
            app.kill();
            app.waitForFinished();
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SigtermToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleResidentMemory(benchmark::State& state)
{
    qint64 kib = 0;
    qint64 pss = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess app;
        app.setProcessEnvironment(environmentFor(home, state.range(0)));
        QByteArray output;
        app.start(QStringLiteral(QUILLOMARCH_APP_BINARY), {});
        waitForLine(app, output, "SoftwareUpdater:", 10000);
        // The phrase list is the last start-up step; its parse buffers are
        // handed back to the system after it.
        waitForLine(app, output, " local dictionary entries\n", 20000);
        // Idle: the footprint has stopped falling.
        kib = residentKiB(app.processId());
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(500);
            const qint64 now = residentKiB(app.processId());
            const bool settled = now > kib - 256;
            kib = now;
            if (settled) {
                break;
            }
        }
        pss = proportionalKiB(app.processId());
        stop(app);
    }
    state.counters["RSS_MiB"] = double(kib) / 1024.0;
    state.counters["PSS_MiB"] = double(pss) / 1024.0;
}
BENCHMARK(BM_IdleResidentMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
