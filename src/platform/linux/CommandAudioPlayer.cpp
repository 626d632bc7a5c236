#include "platform/linux/CommandAudioPlayer.h"


#include <QFileInfo>
#include <QProcess>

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
    process.start(m_program, m_arguments + QStringList{filePath});
    if (!process.waitForStarted(5'000)) {
        outcome.error = process.errorString();
        process.kill();
        process.waitForFinished(1'000);
        return outcome;
    }
    outcome.started = true;
    if (!process.waitForFinished(m_timeLimitMs)) {
        // SIGKILL, not SIGTERM: a player stuck on a missing sound device ignores the latter.
        process.kill();
        process.waitForFinished(2'000);
        outcome.error = QStringLiteral("time limit of %1 ms reached").arg(m_timeLimitMs);
        return outcome;
    }
    outcome.success = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return outcome;
}
