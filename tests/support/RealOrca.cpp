/*
 * Brings up a whole desktop session of the test's own with a screen reader on it, and collects
 * what that reader reports. start() runs, in order, an X server, a private session bus on which
 * gsettings turns accessibility on, a speech-dispatcher on a socket in the runtime folder, and a
 * Python wrapper around Orca that writes one JSON line per event. If any step fails, stop() undoes
 * what had already started. Once everything is up, this process's DISPLAY and session bus address
 * point at the new session until stop() restores them. drain() turns the wrapper's lines into a
 * growing list; mark() returns an index into that list, and waitFor(), said() and focused() look
 * only at entries from such an index on.
 */
#include "RealOrca.h"

#include "AppProcess.h"
#include "AtspiReader.h"
#include "TestBuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {
const char* const missing =
    "orca, speech-dispatcher and espeak-ng (scripts/install-deps.sh) are needed to run the screen reader";

// Each helper ends with the test, also one that crashes.
void endsWithTheTest(QProcess& process)
{
    // Each helper gets SIGKILL when its parent dies; a normal end goes through end() instead.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    // Terminate, then up to 20 s to exit before a kill; a process that never started returns at
    // once.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // True only when the whole text was written.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// What the process wrote to its error stream's file, the end.
QString tail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const qint64 size = file.size();
    // Only the last 3000 bytes, so a long log does not swamp a failure message.
    file.seek(qMax<qint64>(0, size - 3000));
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString RealOrca::start()
{
    // Clears what an earlier start heard and its error, so indexes from mark() count from 0 again.
    m_heard.clear();
    m_error.clear();
    QString fault = startDesktop();
    if (fault.isEmpty()) {
        fault = startSpeechServer(m_bus.environment());
    }
    if (fault.isEmpty()) {
        fault = startOrca(m_bus.environment());
    }
    if (!fault.isEmpty()) {
        // stop() ends whatever did start; it restores no environment here because m_pointed is
        // still false.
        stop();
        return fault;
    }
    // Only once everything serves, so a failed start leaves this process's environment as it was.
    pointThisProcessAt(m_display.toUtf8(), m_bus.address());
    return {};
}

QString RealOrca::startDesktop()
{
    if (!m_dir.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    const QString home = m_dir.filePath("home");
    const QString runtime = m_dir.filePath("runtime");
    for (const QString& folder : {home + "/.config", home + "/.local/share", home + "/.cache", runtime}) {
        QDir().mkpath(folder);
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The bus's accessibility part marks the X server's root window with its
    // address, which the bus's clients read before anything else: a server
    // of its own keeps the test run's readers on the test run's bus.
    endsWithTheTest(m_xserver);
    m_display = AppProcess::startXServer(m_xserver);
    if (m_display.isEmpty()) {
        return QStringLiteral("its X server did not start");
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Dropped so that nothing started from this environment reaches the test run's Wayland,
    // accessibility bus, Qt platform choice, settings backend, session manager or session bus.
    for (const char* name : {"WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "GSETTINGS_BACKEND",
                             "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"}) {
        environment.remove(name);
    }
    environment.insert("DISPLAY", m_display);
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    // The bus adds its address to this environment; every later helper takes m_bus.environment().
    const QString busFault = m_bus.start(environment);
    if (!busFault.isEmpty()) {
        return busFault;
    }

    // What a user's session sets when its screen reader is on: the
    // accessibility bus tells every program at its start to serve it.
    for (const QStringList& setting :
         {QStringList{"org.gnome.desktop.a11y.applications", "screen-reader-enabled"},
          QStringList{"org.gnome.desktop.interface", "toolkit-accessibility"}}) {
        // Runs with the private bus and the private home, not the test run's.
        QProcess gsettings;
        gsettings.setProcessEnvironment(m_bus.environment());
        gsettings.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gsettings.start("gsettings", QStringList{"set"} + setting + QStringList{"true"});
        // A timeout, a crash or a non-zero exit each fails the start, and the message names the
        // setting.
        if (!gsettings.waitForFinished(60000) || gsettings.exitStatus() != QProcess::NormalExit ||
            gsettings.exitCode() != 0) {
            gsettings.kill();
            gsettings.waitForFinished();
            return QStringLiteral("gsettings did not set %1 on its session").arg(setting.join(' '));
        }
    }
    return {};
}

QString RealOrca::startSpeechServer(const QProcessEnvironment& environment)
{
    const QString folder = m_dir.filePath("speech");
    QDir().mkpath(folder);
    // libao's null device, not PulseAudio: where no sound server runs,
    // Orca waits for ever after its first string on the PulseAudio output.
    if (!write(folder + "/speechd.conf", "AudioOutputMethod \"libao\"\n"
                                         "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                                         "DefaultModule espeak-ng\n"
                                         "LogLevel 1\n") ||
        !write(environment.value("HOME") + "/.libao", "default_driver=null\n")) {
        return QStringLiteral("the speech server's settings could not be written");
    }
    const QString socket = environment.value("XDG_RUNTIME_DIR") + "/speechd.sock";
    // A socket file left from an earlier start would make the wait below succeed at once.
    QFile::remove(socket); // an earlier start's
    m_speech.setProcessEnvironment(environment);
    m_speech.setStandardOutputFile(QProcess::nullDevice());
    // It tells every voice it finds on its error stream, whatever the level.
    m_speech.setStandardErrorFile(folder + "/errors");
    endsWithTheTest(m_speech);
    // --run-single with --timeout 0 keeps this one server running for as long as the test needs
    // it.
    m_speech.start("speech-dispatcher", {"--run-single", "--timeout", "0", "--config-dir", folder,
                                         "--communication-method", "unix_socket", "--socket-path", socket});
    if (!m_speech.waitForStarted(30000)) {
        return QString::fromLatin1(missing);
    }
    // Waits for the socket to appear or for the server to end; checking the state again afterwards
    // turns a server that made its socket and then died into a failure.
    if (!QTest::qWaitFor(
            [&] { return QFileInfo::exists(socket) || m_speech.state() == QProcess::NotRunning; }, 60000) ||
        m_speech.state() == QProcess::NotRunning) {
        return QStringLiteral("speech-dispatcher did not serve its socket:\n") + tail(folder + "/errors");
    }
    return {};
}

QString RealOrca::startOrca(const QProcessEnvironment& environment)
{
    QProcessEnvironment orcaEnvironment = environment;
    // Points Orca at the socket of the server started above.
    orcaEnvironment.insert("SPEECHD_ADDRESS",
                           "unix_socket:" + environment.value("XDG_RUNTIME_DIR") + "/speechd.sock");
    // Never a speech server of Orca's own starting, which would outlive the
    // test: without this one, Orca has none, and says so.
    orcaEnvironment.insert("SPEECHD_CMD", "/bin/false");
    m_orca.setProcessEnvironment(orcaEnvironment);
    m_orca.setStandardErrorFile(m_dir.filePath("orca-errors"));
    endsWithTheTest(m_orca);
    m_orca.start(
        AtspiReader::python(),
        {QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tests/support/orca-speech.py"), m_dir.filePath("orca")});
    if (!m_orca.waitForStarted(30000)) {
        return QStringLiteral("python3 did not start");
    }
    // Its first words once it listens to the bus and speaks.
    const Heard on = waitFor(saying(QStringLiteral("Screen reader on.")), 0, 120000);
    // An error line from the wrapper takes precedence as the reason, since waitFor stops as soon
    // as one arrives.
    if (!m_error.isEmpty()) {
        return m_error + QStringLiteral(" (") + QString::fromLatin1(missing) + QStringLiteral(")\n") +
               errors();
    }
    // On failure, the reason from waitFor plus the end of Orca's error stream.
    return on ? QString() : on.failure + QStringLiteral("\n") + errors();
}

void RealOrca::stop()
{
    // Orca first, so nothing it says comes of the desktop's going.
    end(m_orca);
    // The bus's stop ends the services it started before the speech server and the X server go.
    m_bus.stop();
    end(m_speech);
    end(m_xserver);
    // Restores the environment only if start() got as far as pointing this process; a second
    // stop() then does nothing here.
    if (m_pointed) {
        pointThisProcessAt(m_previousDisplay, m_previousBus);
        m_pointed = false;
    }
}

void RealOrca::pointThisProcessAt(const QByteArray& display, const QByteArray& bus)
{
    // The first call saves the values to restore; later calls keep them, so stop() returns to the
    // environment from before the first start().
    if (!m_pointed) {
        m_previousDisplay = qgetenv("DISPLAY");
        m_previousBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        m_pointed = true;
    }
    qputenv("DISPLAY", display);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    // A reader's own way to the accessibility bus would take it past the session.
    qunsetenv("AT_SPI_BUS_ADDRESS");
}

void RealOrca::drain()
{
    // Only whole lines are read; a partial line waits in the buffer for its newline. A line that
    // is not JSON gives an empty object and is dropped, and only the first error is kept.
    while (m_orca.canReadLine()) {
        const QJsonObject line = QJsonDocument::fromJson(m_orca.readLine()).object();
        if (line.contains(QLatin1String("said"))) {
            m_heard << Utterance{line.value("said").toString(), Utterance::Kind::said};
        } else if (line.contains(QLatin1String("key"))) {
            m_heard << Utterance{line.value("key").toString(), Utterance::Kind::keyEcho};
        } else if (line.contains(QLatin1String("focus"))) {
            m_heard << Utterance{line.value("focus").toString(), Utterance::Kind::focus};
        } else if (line.contains(QLatin1String("error")) && m_error.isEmpty()) {
            m_error = line.value("error").toString();
        }
    }
}

qsizetype RealOrca::mark()
{
    // Pulls everything already waiting on the pipe without blocking, since canReadLine sees only
    // what QProcess has buffered.
    while (m_orca.waitForReadyRead(0)) {
    }
    drain();
    return m_heard.size();
}

RealOrca::Heard RealOrca::waitFor(const Match& match, qsizetype since, int timeoutMs)
{
    return waitFor(Utterance::Kind::said, match, since, timeoutMs);
}

RealOrca::Heard RealOrca::waitForFocus(const Match& match, qsizetype since, int timeoutMs)
{
    return waitFor(Utterance::Kind::focus, match, since, timeoutMs);
}

RealOrca::Heard RealOrca::waitFor(Utterance::Kind kind, const Match& match, qsizetype since, int timeoutMs)
{
    Heard heard;
    // end only moves forward across scans, so each scan resumes where the last one stopped and no
    // entry is checked twice.
    qsizetype end = since;
    const auto scan = [&] {
        drain();
        for (; end < m_heard.size(); ++end) {
            const Utterance& utterance = m_heard.at(end);
            if (utterance.kind == kind && match(utterance.text)) {
                heard.matched = utterance.text;
                // end steps past the match, so heard.said and a failure description cover
                // everything up to and including it.
                ++end;
                return true;
            }
        }
        return false;
    };
    bool found = false;
    (void)QTest::qWaitFor(
        [&] {
            found = scan();
            // Stops early when Orca has ended or reported an error, instead of waiting out the
            // whole timeout.
            return found || m_orca.state() == QProcess::NotRunning || !m_error.isEmpty();
        },
        timeoutMs);
    // After Orca ends, its last lines may still sit in the pipe; one non-blocking read and a final
    // scan pick them up.
    if (!found && m_orca.state() == QProcess::NotRunning) {
        m_orca.waitForReadyRead(0);
        found = scan();
    }

    heard.found = found;
    // Only spoken text from since up to the match, or up to the last entry read when none matched;
    // key echoes and focus lines are left out.
    for (qsizetype i = since; i < end; ++i) {
        if (m_heard.at(i).kind == Utterance::Kind::said) {
            heard.said << m_heard.at(i).text;
        }
    }
    if (!found) {
        QString why =
            kind == Utterance::Kind::focus
                ? QStringLiteral("Orca's focus did not come where the test waited for it within %1 s")
                : QStringLiteral("Orca did not say what the test waited for within %1 s");
        // Whole seconds: a 120000 ms wait reads 120 s, a 500 ms one reads 0 s.
        why = why.arg(timeoutMs / 1000);
        // An error line or Orca's end replaces the timeout as the stated reason.
        if (!m_error.isEmpty()) {
            why = QStringLiteral("Orca: ") + m_error;
        } else if (m_orca.state() == QProcess::NotRunning) {
            why = QStringLiteral("Orca has ended");
        }
        heard.failure = why + QStringLiteral("; it said: ") + describe(since, end);
    }
    return heard;
}

QStringList RealOrca::said(qsizetype since)
{
    return ofKind(Utterance::Kind::said, since);
}

QStringList RealOrca::focused(qsizetype since)
{
    return ofKind(Utterance::Kind::focus, since);
}

QStringList RealOrca::ofKind(Utterance::Kind kind, qsizetype from)
{
    // mark() first, so the list holds everything Orca has written so far.
    mark();
    QStringList found;
    for (qsizetype i = from; i < m_heard.size(); ++i) {
        if (m_heard.at(i).kind == kind) {
            found << m_heard.at(i).text;
        }
    }
    return found;
}

QString RealOrca::describe(qsizetype since, qsizetype end) const
{
    QStringList lines;
    for (qsizetype i = since; i < end; ++i) {
        const Utterance& utterance = m_heard.at(i);
        switch (utterance.kind) {
        case Utterance::Kind::said:
            lines << QStringLiteral("\"%1\"").arg(utterance.text);
            break;
        case Utterance::Kind::keyEcho:
            lines << QStringLiteral("(key %1)").arg(utterance.text);
            break;
        case Utterance::Kind::focus:
            lines << QStringLiteral("(focus on %1)").arg(utterance.text);
            break;
        }
    }
    // A said Hello followed by a focus on OK gives "Hello" | (focus on OK).
    return lines.isEmpty() ? QStringLiteral("nothing") : lines.join(QStringLiteral(" | "));
}

QString RealOrca::errors() const
{
    const QString text = tail(m_dir.filePath("orca-errors"));
    // Empty when the file is missing or empty, so callers can append it without a stray heading.
    return text.isEmpty() ? QString() : QStringLiteral("[Orca's error stream, the end]\n") + text;
}

RealOrca::Match RealOrca::saying(const QString& text)
{
    // Exact equality; containing() matches any part of the text, and anything() matches every
    // text.
    return [text](const QString& said) { return said == text; };
}

RealOrca::Match RealOrca::containing(const QString& text)
{
    return [text](const QString& said) { return said.contains(text); };
}

RealOrca::Match RealOrca::anything()
{
    return [](const QString&) { return true; };
}
