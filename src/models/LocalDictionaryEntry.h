#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// One sense of the shipped word list "dictionary.json".
struct LocalDictionaryEntry
{
    QString word;
    std::optional<QString> phonetic;
    QString partOfSpeech;
    QString definition;
    std::optional<QString> example;

    // The whole file, or an error when any element is faulty.
    static Decoded<std::vector<LocalDictionaryEntry>> arrayFromJson(const QByteArray& text);
    static QByteArray arrayToJson(const std::vector<LocalDictionaryEntry>& entries);
};
