#include "views/explore/ExploreLists.h"

#include "views/explore/DailyWords.h"

namespace {
bool inSet(const DailyWordEntry& entry, const QSet<QString>& set)
{
    return set.contains(DailyWords::comparisonForm(entry.word));
}

QSet<QString> comparisonSet(const QSet<QString>& words)
{
    QSet<QString> set;
    for (const QString& word : words) {
        set.insert(DailyWords::comparisonForm(word));
    }
    return set;
}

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

} // namespace

namespace ExploreLists {

QList<DailyWordEntry> wordsOfTheDayDisplay(const QList<DailyWordEntry>& entries, const QSet<QString>& dismissedWOTD)
{
    const QSet<QString> dismissed = comparisonSet(dismissedWOTD);
    return without(entries, {&dismissed});
}

QList<DailyWordEntry> staticRecommendedDisplay(const QList<DailyWordEntry>& candidates,
                                                              const QSet<QString>& dismissed,
                                                              const QSet<QString>& dismissedWOTD,
                                                              const QList<DailyWordEntry>& wordsOfTheDay)
{
    if (candidates.isEmpty()) {
        return {};
    }
    const QSet<QString> recommendedGone = comparisonSet(dismissed);
    const QSet<QString> wotdGone = comparisonSet(dismissedWOTD);
    QSet<QString> today;
    for (const DailyWordEntry& entry : wordsOfTheDay) {
        today.insert(DailyWords::comparisonForm(entry.word));
    }
    // The first filter that leaves something wins; each step relaxes one set.
    for (const QList<const QSet<QString>*>& sets :
         {QList<const QSet<QString>*>{&recommendedGone, &wotdGone, &today},
          QList<const QSet<QString>*>{&wotdGone, &today}, QList<const QSet<QString>*>{&today}}) {
        const QList<DailyWordEntry> kept = without(candidates, sets);
        if (!kept.isEmpty()) {
            return kept;
        }
    }
    return candidates;
}

QList<DailyWordEntry> aiRecommendedDisplay(bool hasValidConfig,
                                                          const QList<AIRecommendation>& list,
                                                          const QSet<QString>& dismissed,
                                                          const QSet<QString>& dismissedWOTD,
                                                          const QList<DailyWordEntry>& wordsOfTheDay)
{
    if (!hasValidConfig || list.isEmpty()) {
        return {};
    }
    const QSet<QString> recommendedGone = comparisonSet(dismissed);
    const QSet<QString> wotdGone = comparisonSet(dismissedWOTD);
    QSet<QString> today;
    for (const DailyWordEntry& entry : wordsOfTheDay) {
        today.insert(DailyWords::comparisonForm(entry.word));
    }
    return without(DailyWords::aiRecommendationsToDisplay(list), {&recommendedGone, &wotdGone, &today});
}

} // namespace ExploreLists
