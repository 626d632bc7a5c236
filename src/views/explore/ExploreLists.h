#pragma once

#include "models/AIRecommendation.h"
#include "views/explore/DailyWordEntry.h"

#include <QList>
#include <QSet>
#include <QString>

// What each of Explore's sections shows, as pure functions of what the
// stores hold: the dismissed words (compared by DailyWords::comparisonForm)
// taken out, and no word of the day shown twice.
namespace ExploreLists {

QList<DailyWordEntry> wordsOfTheDayDisplay(const QList<DailyWordEntry>& entries, const QSet<QString>& dismissedWOTD);
QList<DailyWordEntry> staticRecommendedDisplay(const QList<DailyWordEntry>& candidates, const QSet<QString>& dismissed,
                                        const QSet<QString>& dismissedWOTD,
                                        const QList<DailyWordEntry>& wordsOfTheDay);
QList<DailyWordEntry> aiRecommendedDisplay(bool hasValidConfig, const QList<AIRecommendation>& list,
                                    const QSet<QString>& dismissed, const QSet<QString>& dismissedWOTD,
                                    const QList<DailyWordEntry>& wordsOfTheDay);

} // namespace ExploreLists
