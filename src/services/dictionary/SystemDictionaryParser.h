#pragma once

#include "models/DictionaryResult.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Turns the system dictionary's plain-text entry ("headword | pronunciation |
// body", the body running parts of speech, numbered senses, "•" sub-senses and
// "definition: example" pairs together) into a DictionaryResult. Pure
// functions; only parseSystemDictionaryText logs (its success line).
class SystemDictionaryParser
{
public:
    static std::optional<DictionaryResult> parseSystemDictionaryText(const QString& word, const QString& text);

    static QString cleanHeadword(const QString& headword);
    static QString stripBracketedAnnotations(const QString& text);
    static std::vector<Definition> splitDefinitions(const QString& content);
    // One sense to definitions: its "•" pieces, or the whole sense.
    static std::vector<Definition> parseParts(const QString& sense);
    static std::pair<QString, std::optional<QString>> extractExample(const QString& text);

    // Length as the user sees it (grapheme clusters).
    static qsizetype characterCount(const QString& text);
    static QStringList graphemes(const QString& text);
    // Trims spaces and tabs (and other space separators), never line breaks.
    static QString trimmingWhitespace(const QString& text);
};
