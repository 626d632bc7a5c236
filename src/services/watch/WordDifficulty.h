#pragma once

#include <QString>

// How hard a caption word is for a learner. WordHighlightData is the app's
// (read from the shipped lists on first use); tests hand levels of their own.
class WordDifficulty
{
public:
    virtual ~WordDifficulty() = default;

    // 1 to 5 for a lower-cased token trimmed of punctuation; -1 when it has no level.
    virtual int difficultyOrdinal(const QString& cleanToken) const = 0;
};
