#include "platform/linux/CommandAudioPlayer.h"


#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

CommandAudioPlayer::CommandAudioPlayer(const QString& command, int timeLimitMs) : m_timeLimitMs(timeLimitMs)
{
    QStringList parts = QProcess::splitCommand(command);
    if (!parts.isEmpty())
        m_program = parts.takeFirst();
    m_arguments = parts;
}

QString CommandAudioPlayer::name() const
{
    return m_program.isEmpty() ? QStringLiteral("audio player") : QFileInfo(m_program).fileName();
}

AudioPlayer::Outcome CommandAudioPlayer::play(const QString& filePath)
{
    Outcome outcome;
    if (m_program.isEmpty()) {
        outcome.error = QStringLiteral("no audio player command is set");
        return outcome;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    const pid_t app = ::getpid();
    // In the child, between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([app] {
        // A group of its own, so a player that starts helpers is ended whole.
        ::setpgid(0, 0);
        // The kernel kills the player when this thread ends; the thread waits
        // for the player, so that is when the app ends without waiting.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The app ended between the fork and the call above: nobody is told.
        if (::getppid() != app) {
            ::_exit(127);
        }
    });
    process.start(m_program, m_arguments + QStringList{filePath});
    if (!process.waitForStarted(5'000)) {
        outcome.error = process.errorString();
        process.kill();
        process.waitForFinished(1'000);
        return outcome;
    }
    outcome.started = true;
    if (!process.waitForFinished(m_timeLimitMs)) {
        // SIGKILL, not SIGTERM: a player stuck on a missing sound device ignores
        // the latter. The group goes while the player is not yet waited for,
        // so its number cannot have passed to another process.
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished(2'000);
        outcome.error = QStringLiteral("time limit of %1 ms reached").arg(m_timeLimitMs);
        return outcome;
    }
    outcome.success = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return outcome;
}
