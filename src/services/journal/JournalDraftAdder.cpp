#include "services/journal/JournalDraftAdder.h"

#include "models/WordEntry.h"
#include "services/journal/JournalStorage.h"
#include "utilities/Log.h"

#include <QCoreApplication>

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
} // namespace

// The lines keep the delegate's name, which saved the journal before this
// class did: log readers look for them under it.
void JournalDraftAdder::addToJournal(const JournalDraft& draft, JournalAddDone done) const
{
    Log::line(QStringLiteral("AppDelegate: addToJournal() called for word: ") + quoted(draft.word));
    Log::line(QStringLiteral("AppDelegate: Definition: ") + quoted(draft.definition));
    Log::line(QStringLiteral("AppDelegate: Part of speech: ") + quoted(draft.partOfSpeech));
    auto report = [done = std::move(done)](const JournalAddNews& news) {
        // A skipped duplicate is a finished save; only a row that could not be
        // written is reported as a failure.
        switch (news.result) {
        case JournalAddResult::notAdded:
            Log::line(QStringLiteral("AppDelegate: ❌ addToJournal() failed"));
            break;
        case JournalAddResult::stored:
        case JournalAddResult::duplicate:
            Log::line(QStringLiteral("AppDelegate: ✅ addToJournal() complete"));
            break;
        case JournalAddResult::waiting:
        case JournalAddResult::gone:
            break;
        }
        if (done) {
            done(news);
        }
    };
    if (!m_journal) {
        tellNotAdded(std::move(report));
        return;
    }
    m_journal->addEntry(WordEntry::fromDraft(draft), std::move(report));
}

void JournalDraftAdder::tellNotAdded(JournalAddDone done)
{
    // Later all the same: a caller never hears back inside its own call.
    QMetaObject::invokeMethod(
        qApp,
        [done = std::move(done)] {
            if (done) {
                done(JournalAddNews{JournalAddResult::notAdded, {}});
            }
        },
        Qt::QueuedConnection);
}
