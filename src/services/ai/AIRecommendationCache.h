#pragma once

#include "models/AIRecommendation.h"
#include "models/WordEntry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// One list of recommendations per history (journal words and recent
// lookups) in "AIRecommendations" of the application-support folder, so the
// list is asked for again only when that history changes. No expiry.
class AIRecommendationCache : public QObject
{
    Q_OBJECT

public:
    // The app has one (AppServices): what clears the cache and tells the
    // views that show it. The files are the same for every instance.
    explicit AIRecommendationCache(QObject* parent = nullptr) : QObject(parent) {}

    // The folder, created with its parents when missing.
    static QString cacheDirectory();
    // SHA-256 (64 lower-case hex digits) of the journal words lower-cased and
    // sorted, joined by "|", then "#", then the recent lookups lower-cased in
    // their order, joined by "|". A "|", "#" or backslash inside a word gets
    // a backslash before it, so two histories never meet in one key.
    // Definitions and the provider play no part.
    static QString cacheKey(const QList<WordEntry>& journalEntries, const QStringList& recentLookups);
    static QString filePath(const QString& cacheKey);

    // The cached list for that history; a missing, unreadable, undecodable or
    // empty file is none.
    static std::optional<QList<AIRecommendation>> load(const QList<WordEntry>& journalEntries,
                                                       const QStringList& recentLookups);
    // Writes the list under a key. Use the key fetchRecommendations completed
    // with (the history the prompt was built from), never one computed from
    // the journal as it is by the time the answer arrives.
    static bool store(const QString& cacheKey, const QList<AIRecommendation>& list);

    // Removes every file, then emits aiRecommendationCacheDidClear(); when the
    // folder cannot be listed nothing is removed and nothing emitted.
    void clearAll();

signals:
    void aiRecommendationCacheDidClear();

};
