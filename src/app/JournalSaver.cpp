#include "app/JournalSaver.h"

#include "models/SourceTags.h"
#include "models/WordEntry.h"
#include "services/JournalStorage.h"
#include "utilities/Log.h"

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

JournalDraft withSource(JournalDraft draft, const QString& source)
{
    draft.source = source;
    return draft;
}
} // namespace

JournalAddResult JournalSaver::addToJournal(const JournalDraft& draft) const
{
    return store(withSource(draft, SourceTags::systemDictionary()));
}

JournalAddResult JournalSaver::addToJournalWithSource(const JournalDraft& draft) const
{
    return store(draft);
}

JournalAddResult JournalSaver::addAIToJournal(const JournalDraft& draft) const
{
    return store(withSource(draft, SourceTags::ai()));
}

// The lines keep the delegate's name, which saved the journal before this
// class did: log readers look for them under it.
JournalAddResult JournalSaver::store(const JournalDraft& draft) const
{
    Log::line(QStringLiteral("AppDelegate: addToJournal() called for word: ") + quoted(draft.word));
    Log::line(QStringLiteral("AppDelegate: Definition: ") + quoted(draft.definition));
    Log::line(QStringLiteral("AppDelegate: Part of speech: ") + quoted(draft.partOfSpeech));
    const JournalAddResult result =
        m_journal ? m_journal->addEntry(WordEntry::fromDraft(draft)) : JournalAddResult::failed;
    // A skipped duplicate is a finished save; only a row that could not be
    // written is reported as a failure.
    if (result == JournalAddResult::failed) {
        Log::line(QStringLiteral("AppDelegate: ❌ addToJournal() failed"));
    } else {
        Log::line(QStringLiteral("AppDelegate: ✅ addToJournal() complete"));
    }
    return result;
}
