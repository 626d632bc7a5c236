#pragma once

#include <QString>

// What the journal needs of a pronunciation player: one word now, in the
// background; one word blocking a worker thread (Play All); stop.
class WordSpeaker
{
public:
    virtual ~WordSpeaker() = default;
    // Main thread; returns at once.
    virtual void pronounce(const QString& word) = 0;
    // Worker thread only; true when the word was heard.
    virtual bool playWordSync(const QString& word) = 0;
    // Main thread.
    virtual void stop() = 0;
};
