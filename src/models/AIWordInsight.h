#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class JsonWriter;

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
    static Decoded<AIWordInsight> fromJsonObject(const QJsonObject& object);
    // Compact, members in field order, absent optional members left out.
    QByteArray toJson() const;
    // The same members into an object being written by someone else (the
    // insight cache puts the word the insight was made for before them).
    void writeMembers(JsonWriter& writer) const;

    bool operator==(const AIWordInsight& other) const = default;

    // A few sentences and a few words each: a reply past these is no insight
    // but a runaway (or hostile) answer, never shown or cached.
    static constexpr qsizetype maxTextLength = 4000;
    static constexpr qsizetype maxListLength = 50;
    bool isWithinLimits() const;
};
