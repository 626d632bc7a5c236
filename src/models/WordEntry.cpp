#include "models/WordEntry.h"

#include "utilities/Clock.h"

WordEntry WordEntry::make(const QString& word, const QString& definition, const QString& partOfSpeech,
                          const QString& example, const QString& notes, std::optional<QString> source)
{
    return WordEntry{QUuid::createUuid(), word,  definition, partOfSpeech, example, Clock::shared().now(),
                     notes,               std::move(source)};
}
