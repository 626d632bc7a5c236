#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The Wiktionary definition reply. Its members are language codes that vary
// from reply to reply; only the English section is read.
struct WiktionaryDefinition
{
    QString definition; // an HTML fragment
    std::optional<QStringList> examples;
};

struct WiktionaryEntry
{
    QString partOfSpeech;
    std::optional<QString> language;
    std::vector<WiktionaryDefinition> definitions;
};

struct WiktionaryResponse
{
    std::optional<std::vector<WiktionaryEntry>> en;

    static Decoded<WiktionaryResponse> fromJson(const QByteArray& text);
};
