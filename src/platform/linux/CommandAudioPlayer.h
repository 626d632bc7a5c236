#pragma once

#include "platform/AudioPlayer.h"

#include <QStringList>

// Runs an external command-line player with the file's path as its last
// argument, never through a shell, so a file name cannot change the command.
// Success is exit status 0. Some players spin forever when no sound device
// exists (and ignore SIGTERM), so every run has a time limit after which the
// player and whatever it started are killed and the playback counts as
// failed. The player never outlives the app either: it is killed when the
// thread that started it ends, and so when the process ends, however it ends.
class CommandAudioPlayer : public AudioPlayer
{
public:
    static constexpr int defaultTimeLimitMs = 12'000;

    explicit CommandAudioPlayer(const QString& command, int timeLimitMs = defaultTimeLimitMs);

    Outcome play(const QString& filePath) override;
    QString name() const override;

private:
    QString m_program;
    QStringList m_arguments;
    int m_timeLimitMs;
};
