#pragma once

#include "models/AIWordInsight.h"
#include "services/ai/AIInsightSteps.h"

#include <QObject>
#include <QString>

#include <optional>

// One insight per word in "AIInsights" of the application-support folder, so
// a word costs one request. No expiry: a file lives until the cache is cleared.
class AIInsightCache : public QObject, public AIInsightStore
{
    Q_OBJECT

public:
    // The app has one (AppServices): what clears the cache and tells the
    // views that show it. The files are the same for every instance.
    explicit AIInsightCache(QObject* parent = nullptr) : QObject(parent) {}

    // The folder, created with its parents when missing.
    static QString cacheDirectory();
    // wordFileKey(word, lettersKept); for a word that keeps nothing (only emoji or
    // symbols), "~" and the SHA-256 of the lower-cased word in hex instead.
    static QString fileKey(const QString& word);
    // The word's file: the folder, fileKey(word) and ".json". Callers
    // that follow the insight procedure read and write it (load/store below).
    static QString fileURL(const QString& word);

    // An insight at its limits is some tens of kilobytes.
    static constexpr qint64 maxFileBytes = 256 * 1024;

    // The word's cached insight; a missing, unreadable or undecodable file is
    // none, and so is one that is not a plain file or is past the limits.
    // Words can share a file ("we'll" and "well"), so a file answers only
    // the word it was written for (wordFileAnswers): one written for another
    // word is none, and the word is asked for afresh.
    static std::optional<AIWordInsight> load(const QString& word);
    // Replaces the word's file; false when it could not be written.
    static bool store(const QString& word, const AIWordInsight& insight);
    // The file: the insight's JSON object with "word", the word as given,
    // as its first member. Readers of the insight alone pass it over.
    static QByteArray fileContent(const QString& word, const AIWordInsight& insight);

    // The insight road's reads and writes: load and store above.
    std::optional<AIWordInsight> storedInsight(const QString& word) const override { return load(word); }
    void storeInsight(const QString& word, const AIWordInsight& insight) override { store(word, insight); }

    // Removes every file of the folder, then emits aiInsightCacheDidClear().
    // When the folder cannot be listed nothing is removed and nothing emitted.
    void clearAll();

signals:
    void aiInsightCacheDidClear();

};
