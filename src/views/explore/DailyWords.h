#pragma once

#include "models/AIRecommendation.h"
#include "models/WordEntry.h"
#include "views/explore/DailyWordEntry.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The lists Explore shows, computed afresh on every call from the pool, the
// user's history and the day number (1 on the first day of the year). Words
// are compared by comparisonForm(), so case and the composition of accented
// letters never make two spellings of one word differ.
namespace DailyWords {
// Today's day of the year from the shared clock; 1 when the date is invalid.
int dayNumber();

// Lower-cased and composed (NFC).
QString comparisonForm(const QString& word);

// Pool rows s and s + 1, with s = ((day - 1) * 2) mod pool size: two words a
// day, a 72-day cycle that restarts each year.
QList<DailyWordEntry> todaysWords(int day);

// Up to six pool words the user neither knows (journal, recent lookups) nor
// dismissed, rotated by the day; when none is left, the only-dismissed words,
// then the whole pool. Never empty.
QList<DailyWordEntry> recommendedWords(const QList<WordEntry>& journalEntries,
                                       const QStringList& recentLookups, const QSet<QString>& dismissedWords,
                                       int day);

// The same, from the journal's words already in comparison form
// (journalComparisonSet): a caller that renders often builds that set once
// per journal change rather than once per render.
QList<DailyWordEntry> recommendedWordsFromSet(const QSet<QString>& journalWords,
                                              const QStringList& recentLookups,
                                              const QSet<QString>& dismissedWords, int day);

// The journal's words in comparison form.
QSet<QString> journalComparisonSet(const QList<WordEntry>& journalEntries);

// min(n, 6) consecutive entries from (day + seedOffset) mod n, wrapping round.
QList<DailyWordEntry> pickRotated(const QList<DailyWordEntry>& list, qint64 seedOffset, int day);

// The first six recommendations as cards; each word's look (gradient and
// symbol) follows from the hash of its lower-cased form.
QList<DailyWordEntry> aiRecommendationsToDisplay(const QList<AIRecommendation>& recommendations);

// 64-bit FNV-1a of the word's UTF-8 bytes: the same word keeps its look
// within a run (and across runs, which nothing relies on).
quint64 wordHash(const QString& word);

// The six looks of AI cards, indexed together with aiCardIcons().
const QList<QList<BrandColor>>& aiCardGradients();
const QStringList& aiCardIcons();

// Asks whether a picture exists for one word; calls back exactly once, later.
using AvailabilityCheck =
    std::function<void(const QString& word, std::function<void(bool available)> answer)>;
using PrioritizedCompletion = std::function<void(QList<AIRecommendation> ordered)>;

// Those with a picture first, each group in input order. Fewer than two
// recommendations come back unchanged without asking. All checks run at
// once; the completion follows the last answer (never inside the call) and
// is dropped once the context is gone (and always, when none is given).
void prioritizeAIRecommendationsWithImages(const QList<AIRecommendation>& recommendations,
                                           const AvailabilityCheck& check, PrioritizedCompletion completion,
                                           QObject* context);
} // namespace DailyWords
