#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class JsonWriter;

struct Phonetic
{
    std::optional<QString> text;
    std::optional<QString> audio;
};

struct Definition
{
    QString definition;
    std::optional<QString> example;
    std::optional<QStringList> synonyms;
    std::optional<QStringList> antonyms;
};

struct Meaning
{
    QString partOfSpeech;
    std::vector<Definition> definitions;
    std::optional<QStringList> synonyms;
    std::optional<QStringList> antonyms;
};

// The one answer of every lookup. Its JSON object is both the per-word cache
// file and one element of the free dictionary service's reply.
struct DictionaryResult
{
    QString word;
    std::optional<QString> phonetic;
    std::optional<std::vector<Phonetic>> phonetics;
    std::vector<Meaning> meanings;
    // The first element tells the source; see the source labels of the views.
    std::optional<QStringList> sourceUrls;

    static Decoded<DictionaryResult> fromJson(const QByteArray& text);
    static Decoded<DictionaryResult> fromJsonValue(const QJsonValue& value, const QString& path = QString());
    // The free dictionary service answers with an array of results.
    static Decoded<std::vector<DictionaryResult>> arrayFromJson(const QByteArray& text);

    // Compact, members in field order, optional members left out when empty of value.
    QByteArray toJson() const;
    // The same members into an object being written by someone else (the
    // dictionary cache puts the key the result was stored under before them).
    void writeMembers(JsonWriter& writer) const;

    // Limits no real dictionary entry comes near. Outside answers past them
    // are failed sources and never cached: laying out such a text would hold
    // up the app for seconds at every lookup of the word.
    static constexpr qsizetype maxTextLength = 5000;     // any one text (a definition, an example, ...)
    static constexpr qsizetype maxTotalLength = 80'000;  // all texts together
    static constexpr qsizetype maxDefinitions = 250;
    bool isWithinLimits() const;
};
