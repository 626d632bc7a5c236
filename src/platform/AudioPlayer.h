#pragma once

#include <QString>

// Plays one audio file to its end. Implementations block the calling thread
// (never the main thread) until playback has finished or failed.
class AudioPlayer
{
public:
    struct Outcome
    {
        bool started = false; // the player could be run at all
        bool success = false; // it played the file to its end
        QString error;        // why it could not start, or what stopped it
    };

    virtual ~AudioPlayer() = default;

    virtual Outcome play(const QString& filePath) = 0;
    // A short name for log lines ("mpg123").
    virtual QString name() const = 0;
};
