#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the command-line audio player: a small script, set as the
// "audioPlayerCommand" setting for its lifetime, that records the path it was
// given and a copy of the file, then exits with the status the test chose.
class FakeAudioPlayer
{
public:
    FakeAudioPlayer();
    ~FakeAudioPlayer();

    void setExitStatus(int status);
    // Seconds the script waits before it exits (to keep a playback running).
    void setDelaySeconds(double seconds);

    // Paths the player was asked to play, in order.
    QStringList playedPaths() const;
    // The bytes of each played file, as they were at playback time.
    QList<QByteArray> playedContents() const;
    int playCount() const { return int(playedPaths().size()); }

private:
    QTemporaryDir m_dir;
};
