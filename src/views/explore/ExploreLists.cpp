/*
 * Filters the word lists of Explore's three sections by the user's dismissals and by today's words
 * of the day. Every word is compared in DailyWords::comparisonForm, so stored spellings and list
 * spellings match whatever their case or accent composition. Each public function converts the raw
 * store sets first, builds an Unwanted bundle where both recommendation rows need one, and passes
 * entries through without(), which keeps input order. Static recommendations fall back through
 * weaker filters so that row is empty only when its candidates are. AI recommendations get the
 * full filter with no fallback.
 */
#include "views/explore/ExploreLists.h"

#include "views/explore/DailyWords.h"

namespace {
bool inSet(const DailyWordEntry& entry, const QSet<QString>& set)
{
    return set.contains(DailyWords::comparisonForm(entry.word));
}

// Store sets may hold any spelling, so they are normalised here before inSet compares them. For
// example, a decomposed "Café" and a composed "café" collapse into one entry.
QSet<QString> comparisonSet(const QSet<QString>& words)
{
    QSet<QString> set;
    for (const QString& word : words) {
        set.insert(DailyWords::comparisonForm(word));
    }
    return set;
}

// Keeps each entry that is in none of the sets, in its original order; an empty sets list keeps
// everything. The sets are borrowed pointers that the caller keeps alive for the length of the
// call.
QList<DailyWordEntry> without(const QList<DailyWordEntry>& entries, const QList<const QSet<QString>*>& sets)
{
    QList<DailyWordEntry> kept;
    for (const DailyWordEntry& entry : entries) {
        bool excluded = false;
        for (const QSet<QString>* set : sets) {
            excluded = excluded || inSet(entry, *set);
        }
        if (!excluded) {
            kept.append(entry);
        }
    }
    return kept;
}

// What keeps a word off the recommended rows, strongest reason first: the
// user dismissed it there, dismissed it as a word of the day, or it is one
// of today's words of the day.
struct Unwanted
{
    // Converts the sets once, so the three fallback passes below reuse the same normalised sets.
    Unwanted(const QSet<QString>& dismissed, const QSet<QString>& dismissedWOTD,
             const QList<DailyWordEntry>& wordsOfTheDay)
        : recommendedGone(comparisonSet(dismissed)), wotdGone(comparisonSet(dismissedWOTD))
    {
        for (const DailyWordEntry& entry : wordsOfTheDay) {
            today.insert(DailyWords::comparisonForm(entry.word));
        }
    }

    QSet<QString> recommendedGone;
    QSet<QString> wotdGone;
    QSet<QString> today;
};

} // namespace

namespace ExploreLists {

QList<DailyWordEntry> wordsOfTheDayDisplay(const QList<DailyWordEntry>& entries, const QSet<QString>& dismissedWOTD)
{
    const QSet<QString> dismissed = comparisonSet(dismissedWOTD);
    return without(entries, {&dismissed});
}

QList<DailyWordEntry> staticRecommendedDisplay(const QList<DailyWordEntry>& candidates, const QSet<QString>& dismissed,
                                               const QSet<QString>& dismissedWOTD,
                                               const QList<DailyWordEntry>& wordsOfTheDay)
{
    if (candidates.isEmpty()) {
        return {};
    }
    const Unwanted unwanted(dismissed, dismissedWOTD, wordsOfTheDay);
    // The first filter that leaves something wins; each step relaxes one set.
    for (const QList<const QSet<QString>*>& sets :
         {QList<const QSet<QString>*>{&unwanted.recommendedGone, &unwanted.wotdGone, &unwanted.today},
          QList<const QSet<QString>*>{&unwanted.wotdGone, &unwanted.today},
          QList<const QSet<QString>*>{&unwanted.today}}) {
        const QList<DailyWordEntry> kept = without(candidates, sets);
        if (!kept.isEmpty()) {
            return kept;
        }
    }
    // Reached only when every candidate is one of today's words of the day. For example, if the
    // only candidates are today's two words, the row shows them rather than nothing.
    return candidates;
}

QList<DailyWordEntry> aiRecommendedDisplay(bool hasValidConfig, const QList<AIRecommendation>& list,
                                           const QSet<QString>& dismissed, const QSet<QString>& dismissedWOTD,
                                           const QList<DailyWordEntry>& wordsOfTheDay)
{
    // Without a valid config the AI section gets no cards, even if a list is still held.
    if (!hasValidConfig || list.isEmpty()) {
        return {};
    }
    const Unwanted unwanted(dismissed, dismissedWOTD, wordsOfTheDay);
    // The six-card cap is applied before filtering, so one dismissed word leaves five cards and no
    // seventh word moves up. If every word is filtered out the result is empty, with no fallback.
    return without(DailyWords::aiRecommendationsToDisplay(list),
                   {&unwanted.recommendedGone, &unwanted.wotdGone, &unwanted.today});
}

} // namespace ExploreLists
