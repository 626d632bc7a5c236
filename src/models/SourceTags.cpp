#include "models/SourceTags.h"

namespace {
struct Row
{
    const char* stored;
    const char* shown;
};

// The system dictionary here is WordNet; its historic tag and marker stay as
// stored, only the name the user reads says what it is.
constexpr Row table[] = {
    {"NOAD", "WordNet"},
    {"macOS Dictionary", "WordNet"},
    {"AI", "AI"},
    {"Wiktionary", "Wiktionary"},
    {"Free Dictionary API", "Free Dictionary API"},
};
} // namespace

namespace SourceTags {
QString systemDictionary()
{
    return QString::fromLatin1(table[0].stored);
}

QString systemDictionaryMarker()
{
    return QString::fromLatin1(table[1].stored);
}

QString ai()
{
    return QString::fromLatin1(table[2].stored);
}

QString wiktionary()
{
    return QString::fromLatin1(table[3].stored);
}

QString freeDictionaryAPI()
{
    return QString::fromLatin1(table[4].stored);
}

QString displayName(const QString& stored)
{
    for (const Row& row : table) {
        if (stored == QLatin1String(row.stored))
            return QString::fromLatin1(row.shown);
    }
    return stored;
}
} // namespace SourceTags
