#include "models/WordEntry.h"

#include "utilities/Clock.h"

WordEntry WordEntry::make(const QString& word, const QString& definition, const QString& partOfSpeech,
                          const QString& example, const QString& notes, std::optional<QString> source)
{
    return WordEntry{QUuid::createUuid(), word,  definition, partOfSpeech, example, Clock::shared().now(),
                     notes,               std::move(source)};
}

WordEntry WordEntry::fromDraft(const JournalDraft& draft)
{
    WordEntry entry;
    entry.id = QUuid::createUuid();
    entry.word = draft.word;
    entry.definition = draft.definition;
    entry.partOfSpeech = draft.partOfSpeech;
    entry.example = draft.example;
    entry.dateLookedUp = Clock::shared().now();
    entry.notes = draft.notes;
    entry.source = draft.source;
    return entry;
}
