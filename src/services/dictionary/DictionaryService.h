#pragma once

#include "models/DictionaryResult.h"
#include "models/LocalDictionaryEntry.h"
#include "platform/Lemmatizer.h"
#include "platform/SystemDictionary.h"
#include "services/dictionary/LocalDictionaryIndex.h"
#include "services/dictionary/RecentLookups.h"
#include "services/dictionary/WordLookup.h"
#include "utilities/Decoded.h"

#include <QCache>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DictionaryCacheFiles;
class HttpGet;
class OfflineBannerCoordinator;
class OnlineDictionarySources;
class SerialQueue;
struct BackgroundWork;

// The one road from a selected or typed word or phrase to a DictionaryResult:
// memory cache, the system dictionary, the shipped phrase list
// ("dictionary.json"), the free dictionary service, Wiktionary. Results are
// kept as one JSON file per word, read when a lookup asks for them, with the
// most recently used ones in memory; the five most recent lookups are
// published and survive restarts.
//
// Failures arrive as Decoded<DictionaryResult> whose error() is the text to
// show. errorDomain() and errorCode() tell the kind:
//   - errorDomain, "DictionaryService": -1 no request address could be
//     formed, -2 no data or a reply that is not HTTP, -3 no results, 404 not
//     found, any other code is the HTTP status;
//   - NetworkMonitor::transportErrorDomain(): the request failed in transport,
//     the code is the QNetworkReply::NetworkError
//     (NetworkMonitor::isNetworkError(failure) says whether it means offline);
//   - decodingErrorDomain: the reply was not the expected JSON.
class DictionaryService : public QObject, public WordLookup, public RecentLookups
{
    Q_OBJECT

public:
    using Completion = WordLookup::Completion;

    static constexpr int maxRecentLookups = 5;
    static constexpr qsizetype maxSystemDictionaryTermLength = 200;
    static QString errorDomain();
    static QString decodingErrorDomain();
    // The marker the system dictionary puts into sourceUrls. Files and other
    // code compare against it; the user sees SourceTags::displayName of it.
    static QString systemDictionarySourceMarker();

    // What the service reads and where it keeps its files. The app's uses the
    // system's dictionary and lemmatiser, the user's cache folder and the
    // resource folder (PlatformServices::dictionaryDependencies); tests pass
    // fakes and temporary folders.
    struct Dependencies
    {
        std::shared_ptr<SystemDictionary> systemDictionary;
        std::shared_ptr<Lemmatizer> lemmatizer;
        QString cacheDir;            // the folder of the per-word files
        QString localDictionaryPath; // the shipped "dictionary.json"
        int requestTimeoutMs = 2000; // each online request
        // Told of connectivity failures (the app's); none: nobody is told.
        OfflineBannerCoordinator* offlineBanner = nullptr;
    };

    // Starts the background load of the cache files, the recent lookups and
    // the local word list. The online sources go through the client, which
    // outlives the service.
    DictionaryService(Dependencies dependencies, const HttpGet& http, QObject* parent = nullptr);
    ~DictionaryService() override;

    // Normalises the text (trimmed, lower-cased), tries the sources in order
    // and calls the completion exactly once, later, on the main thread (never
    // inside lookup). With recordRecentLookup a successful result's word
    // becomes the newest recent lookup, just after the completion. When both
    // online services fail, the failure is Wiktionary's, unless Wiktionary
    // only found nothing while the free dictionary service could not be asked
    // or read (a time-out, a refused address, an unreadable answer): then it
    // is that one's. Call on the main thread.
    void lookup(const QString& word, bool recordRecentLookup, Completion completion) override;

    // The two online services on their own, for views that show their answers
    // next to the main result: no cache, no fallback, the word as given (case
    // kept). The completion runs later on the main thread, or before the call
    // returns when no request address can be formed (code -1).
    void fetchWiktionary(const QString& word, Completion completion);
    void fetchFreeDictionaryAPI(const QString& word, Completion completion);

    // Newest first, at most five. Main thread.
    QStringList recentLookups() const { return m_recentLookups; }
    // Hides the word from the list until a recorded lookup brings it back.
    void removeFromRecentLookups(const QString& word);
    // Rebuilds the list from the cache files in the background.
    void refreshRecentLookups() override;

    // The lemma of a single word (lower-cased), or the trimmed, lower-cased
    // text itself for phrases and words without a different lemma.
    static QString englishLemmaForDisplay(const QString& word, Lemmatizer& lemmatizer);
    // Ordered base-form guesses from suffix rules ("studies": study, studie, studi).
    static QStringList suffixStrippedCandidates(const QString& word);
    // The tables behind it, in the order they are tried; the player page's
    // script gets the same tables, so the page and the app agree on a word.
    struct SuffixRule
    {
        QString suffix;
        QString replacement;
        qsizetype minStemLength;
    };
    static const QList<SuffixRule>& suffixRules();
    // A word ending with any of these has no candidates.
    static const QStringList& noStripEndings();

    // The system dictionary's entry for a term, synchronously; nothing when it
    // has none.
    std::optional<DictionaryResult> fetchFromSystemDictionary(const QString& word);

    QString persistentCacheDir() const { return m_dependencies.cacheDir; }

    // Results held in memory at most; any other cached word costs one file read.
    static constexpr int maxResultsInMemory = 128;

    // Blocks until the start-up loads have put their results into the stores
    // (tests and benchmarks; the app never waits for them).
    void waitForStartupLoad();
    // Blocks until the stores, file writes and touches queued so far are done.
    void waitForPendingCacheWork();

signals:
    void recentLookupsChanged();

private:
    std::optional<SystemDictionary::Dictionary> definitionDictionary();
    std::optional<SystemDictionary::Dictionary> findDefinitionDictionary();

    void addToRecentLookups(const QString& word);
    void setRecentLookups(const QStringList& words);
    QSet<QString> removedFromRecent() const;
    void setRemovedFromRecent(const QSet<QString>& words);

    void startStartupLoad();
    void loadRecentLookupsFromCache();
    void publishRecentLookups(const QStringList& words);
    void loadLocalDictionary();
    void saveToPersistentCache(const QString& key, const DictionaryResult& result, bool bumpRecentOrder);
    void touchCacheFile(const QString& key);
    // On the cache queue: the memory entry of the key or the normalised word,
    // else the file of either; foundUnder tells which.
    std::optional<DictionaryResult> cachedResult(const QString& key, const QString& normalized,
                                                 QString* foundUnder);
    void remember(const QString& key, const DictionaryResult& result);

    void deliver(const Decoded<DictionaryResult>& outcome, bool recordRecentLookup, const Completion& completion);
    void store(const QString& key, const DictionaryResult& result, bool recordRecentLookup);
    void askOnlineSources(const QString& key, bool recordRecentLookup, Completion completion);

    Dependencies m_dependencies;
    std::unique_ptr<DictionaryCacheFiles> m_files;
    std::unique_ptr<OnlineDictionarySources> m_online;
    // Read and written only on m_cacheQueue.
    QCache<QString, DictionaryResult> m_cache{maxResultsInMemory};
    LocalDictionaryIndex m_localDictionary;
    std::unique_ptr<SerialQueue> m_cacheQueue;
    QStringList m_recentLookups;

    std::once_flag m_dictionaryChosen;
    std::optional<SystemDictionary::Dictionary> m_definitionDictionary;

    std::shared_ptr<BackgroundWork> m_background;
};
