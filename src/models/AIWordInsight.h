#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// An AI explanation of one word. Its JSON object is also the word's insight
// cache file, so the member names are fixed.
struct AIWordInsight
{
    std::optional<QString> partOfSpeech;
    QString plainExplanation;
    std::optional<QString> exampleSentence;
    QStringList synonyms;
    QStringList antonyms;

    // "plainExplanation", "synonyms" and "antonyms" are required; a member of
    // the wrong type fails even when optional.
    static Decoded<AIWordInsight> fromJson(const QByteArray& text);
    // Compact, members in field order, absent optional members left out.
    QByteArray toJson() const;

    bool operator==(const AIWordInsight& other) const = default;

    // A few sentences and a few words each: a reply past these is no insight
    // but a runaway (or hostile) answer, never shown or cached.
    static constexpr qsizetype maxTextLength = 4000;
    static constexpr qsizetype maxListLength = 50;
    bool isWithinLimits() const;
};
