/*
 * Looks up an English word or phrase through a chain of sources and keeps the list of recent
 * lookups. lookup normalises the word and may replace it with a lemma or a suffix-stripped stem.
 * It then tries, in order, the in-memory cache and the files, the system dictionary, the bundled
 * local dictionary and the two online sources. Each hit is cached through the serial cache queue
 * and delivered later on the service's thread. A pool thread lists the cache folder and loads the
 * local dictionary at start-up. The recent lookups are rebuilt from file dates, minus the words
 * the user removed, which are kept in the settings.
 */
#include "services/dictionary/DictionaryService.h"

#include "models/SourceTags.h"

#include <malloc.h>

#include "services/dictionary/DictionaryCacheFiles.h"
#include "services/dictionary/OnlineDictionarySources.h"
#include "services/dictionary/SystemDictionaryParser.h"
#include "utilities/Settings.h"
#include "utilities/AppPaths.h"
#include "utilities/Log.h"
#include "utilities/SerialQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>

// Background tasks of one service: the start-up load and the rebuilds of the
// recent lookups. The service waits for them before it goes away, and tasks
// that start after that do nothing.
struct BackgroundWork
{
    std::mutex mutex;
    std::condition_variable changed;
    // Tasks handed to the pool and not yet finished; shutDown waits until this reaches zero.
    int running = 0;
    bool startupDone = false;
    // Once set, run starts nothing and queued tasks skip their body. It also releases
    // waitForStartup, so a waiter is not left stuck when the load never ran.
    bool shuttingDown = false;

    void run(std::function<void()> task)
    {
        {
            std::lock_guard lock(mutex);
            if (shuttingDown) {
                return;
            }
            // Counted before the pool receives the task, so a shutDown arriving before the task
            // starts still waits for it.
            ++running;
        }
        QThreadPool::globalInstance()->start([this, task = std::move(task)] {
            // Checked again on the pool thread, because shutDown may have begun while the task sat
            // in the pool's queue.
            bool skip;
            {
                std::lock_guard lock(mutex);
                skip = shuttingDown;
            }
            if (!skip) {
                task();
            }
            // The count drops whether or not the task ran, and the notify wakes shutDown's wait.
            std::lock_guard lock(mutex);
            --running;
            changed.notify_all();
        });
    }

    void markStartupDone()
    {
        std::lock_guard lock(mutex);
        startupDone = true;
        changed.notify_all();
    }

    void waitForStartup()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return startupDone || shuttingDown; });
    }

    // Tasks capture the service's this, so this must return before the service's members are
    // destroyed: first every waiter is released, then it blocks until no task is running.
    void shutDown()
    {
        std::unique_lock lock(mutex);
        shuttingDown = true;
        changed.notify_all();
        changed.wait(lock, [this] { return running == 0; });
    }
};

namespace {
void logLine(std::initializer_list<QString> pieces)
{
    QString line;
    for (const QString& piece : pieces) {
        line += piece;
    }
    Log::line(line);
}

// The meanings of the given parts of speech first, each group in its own order.
DictionaryResult withPartsOfSpeechFirst(DictionaryResult result, const QStringList& parts)
{
    // stable_partition keeps the order within each group, and matching ignores letter case. With
    // parts ["verb"], meanings noun, verb, adjective become verb, noun, adjective.
    std::stable_partition(result.meanings.begin(), result.meanings.end(), [&parts](const Meaning& meaning) {
        return parts.contains(meaning.partOfSpeech, Qt::CaseInsensitive);
    });
    return result;
}

// What the user is told when both online sources failed: Wiktionary's
// failure, unless it is only Wiktionary's own word on the entry (not found,
// no English definition, ...) while the free dictionary service failed for a
// reason other than not having the word (a time-out, a refused address, an
// unreadable answer, a server error): "not found" would then hide the cause.
// A word that makes no address stays Wiktionary's to tell.
const Decoded<DictionaryResult>& failureToTell(const Decoded<DictionaryResult>& primary,
                                                const Decoded<DictionaryResult>& secondary)
{
    const DecodeError& first = primary.error();
    const bool firstHasNoSuchWord = first.domain == DictionaryService::errorDomain() &&
                                    (first.code == 404 || first.code == -3 || first.code == -1);
    const bool secondIsItsOwnVerdict = secondary.error().domain == DictionaryService::errorDomain();
    // Returns primary only when secondary's error is in this service's domain and primary's is not
    // code 404, -3 or -1 there. Example: primary fails with an error from another domain and
    // secondary with 404 here, so primary is told.
    return secondIsItsOwnVerdict && !firstHasNoSuchWord ? primary : secondary;
}

DictionaryResult resultFromLocalEntry(const LocalDictionaryEntry& entry)
{
    DictionaryResult result;
    result.word = entry.word;
    result.phonetic = entry.phonetic;
    // phonetics gets the one spelling only when the entry has one; otherwise it keeps
    // DictionaryResult's default.
    if (entry.phonetic) {
        result.phonetics = std::vector<Phonetic>{Phonetic{entry.phonetic, std::nullopt}};
    }
    Definition definition;
    definition.definition = entry.definition;
    definition.example = entry.example;
    result.meanings.push_back(Meaning{entry.partOfSpeech, {definition}, std::nullopt, std::nullopt});
    return result;
}
} // namespace

QString DictionaryService::errorDomain()
{
    return QStringLiteral("DictionaryService");
}

QString DictionaryService::decodingErrorDomain()
{
    return QStringLiteral("DecodingError");
}

QString DictionaryService::systemDictionarySourceMarker()
{
    return SourceTags::systemDictionaryMarker();
}

DictionaryService::DictionaryService(Dependencies dependencies, const HttpGet& http, QObject* parent)
    : QObject(parent),
      m_dependencies(std::move(dependencies)),
      m_files(std::make_unique<DictionaryCacheFiles>(m_dependencies.cacheDir)),
      m_online(std::make_unique<OnlineDictionarySources>(http, m_dependencies.offlineBanner)),
      m_cacheQueue(std::make_unique<SerialQueue>(QStringLiteral("com.quillomarch.cache"))),
      m_background(std::make_shared<BackgroundWork>())
{
    // Without a parent the service moves to the application's thread, which is where deliver's
    // queued calls then run.
    if (!parent && QCoreApplication::instance()) {
        moveToThread(QCoreApplication::instance()->thread());
    }
    m_online->setTimeoutMs(m_dependencies.requestTimeoutMs);
    AppPaths::ensureDir(m_dependencies.cacheDir);
    // The load starts at once on the pool; waitForStartupLoad blocks until it has listed the
    // folder and loaded the local dictionary.
    startStartupLoad();
}

DictionaryService::~DictionaryService()
{
    // Background tasks capture this, so they must end first. The cache queue is then destroyed
    // here, ahead of the members its tasks use.
    m_background->shutDown();
    m_cacheQueue.reset();
}

void DictionaryService::fetchWiktionary(const QString& word, Completion completion)
{
    m_online->fetchFromWiktionary(word, std::move(completion));
}

void DictionaryService::fetchFreeDictionaryAPI(const QString& word, Completion completion)
{
    m_online->fetchFromAPI(word, std::move(completion));
}

// MARK: - Lookup chain

void DictionaryService::lookup(const QString& word, bool recordRecentLookup, Completion completion)
{
    // Trimmed and lower-cased. A space marks a phrase, which is neither lemmatized nor stripped of
    // suffixes.
    const QString normalized = word.trimmed().toLower();
    const bool isPhrase = normalized.contains(QLatin1Char(' '));

    QString key = normalized;
    bool lemmatized = false;
    if (!isPhrase) {
        const QString lemma = m_dependencies.lemmatizer
                                  ? englishLemmaForDisplay(normalized, *m_dependencies.lemmatizer)
                                  : normalized;
        // The lemma becomes the key only when it differs: "ran" becomes "run" and sets lemmatized,
        // while "run" stays as it is.
        if (!lemma.isEmpty() && lemma != normalized) {
            key = lemma;
            lemmatized = true;
            logLine({QStringLiteral("DictionaryService: Lemmatized '"), normalized, QStringLiteral("' → '"), lemma,
                     QStringLiteral("'")});
        }
    }

    // An inflected form reads first as the part of speech it inflects: "ran"
    // opens with the verb of "run", not with its noun. Only what this lookup
    // hands on is ordered so; the key's own result is kept as it came.
    Completion keyCompletion = completion;
    if (lemmatized && m_dependencies.lemmatizer && completion) {
        const QStringList inflectedAs = m_dependencies.lemmatizer->inflectedPartsOfSpeech(normalized, key);
        if (!inflectedAs.isEmpty()) {
            // Only successful results are reordered; failures pass through unchanged.
            keyCompletion = [completion, inflectedAs](Decoded<DictionaryResult> outcome) {
                completion(outcome.ok() ? Decoded<DictionaryResult>(
                                              withPartsOfSpeechFirst(outcome.value(), inflectedAs))
                                        : outcome);
            };
        }
    }

    std::optional<DictionaryResult> cached;
    QString cachedUnder;
    // cachedUnder tells whether key or normalized hit, so the part-of-speech reordering applies
    // only to a result found under the key.
    m_cacheQueue->sync([&] { cached = cachedResult(key, normalized, &cachedUnder); });
    if (cached) {
        if (recordRecentLookup) {
            // Both names are re-dated so the word rises in the recent lookups rebuilt from the
            // folder; a name without a file is simply not dated.
            m_cacheQueue->async(
                [this, key, normalized] {
                    touchCacheFile(key);
                    if (normalized != key) {
                        touchCacheFile(normalized);
                    }
                },
                SerialQueue::Ordering::filesOnly);
        }
        deliver(*cached, recordRecentLookup, cachedUnder == key ? keyCompletion : completion);
        return;
    }

    if (!isPhrase) {
        // For an inflected word, the form as typed is tried first, so a form with its own system
        // entry beats its lemma. That result is stored under the typed form and goes to the plain
        // completion, unreordered.
        if (lemmatized) {
            if (std::optional<DictionaryResult> result = fetchFromSystemDictionary(normalized)) {
                logLine({QStringLiteral("DictionaryService: Found '"), normalized,
                         QStringLiteral("' in system dictionary (lemma '"), key, QStringLiteral("' skipped)")});
                store(normalized, *result, recordRecentLookup);
                deliver(*result, recordRecentLookup, completion);
                return;
            }
        }
        // Then the key: the lemma, or the word itself when it was not lemmatized.
        if (std::optional<DictionaryResult> result = fetchFromSystemDictionary(key)) {
            store(key, *result, recordRecentLookup);
            deliver(*result, recordRecentLookup, keyCompletion);
            return;
        }
        // With no lemma, suffix stripping stands in. Candidates are tried in rule order and the
        // first one found wins: "cats" yields "cat".
        if (!lemmatized) {
            const QStringList candidates = suffixStrippedCandidates(normalized);
            for (const QString& candidate : candidates) {
                std::optional<DictionaryResult> result = fetchFromSystemDictionary(candidate);
                if (!result) {
                    continue;
                }
                logLine({QStringLiteral("DictionaryService: Suffix-stripped '"), normalized, QStringLiteral("' → '"),
                         candidate, QStringLiteral("' (found in system dictionary)")});
                // Remembered in memory under both the stem and the typed word, but written to disk
                // only under the stem.
                m_cacheQueue->async([this, candidate, normalized, result = *result, recordRecentLookup] {
                    remember(candidate, result);
                    remember(normalized, result);
                    saveToPersistentCache(candidate, result, recordRecentLookup);
                });
                deliver(*result, recordRecentLookup, completion);
                return;
            }
            // No candidate was in the system dictionary, so the first one becomes the key for the
            // local dictionary and the online sources: "parties" goes on as "party".
            if (!candidates.isEmpty()) {
                key = candidates.first();
                logLine({QStringLiteral("DictionaryService: Suffix-stripped '"), normalized, QStringLiteral("' → '"),
                         key, QStringLiteral("' (for API lookup)")});
            }
        }
    }

    std::optional<LocalDictionaryEntry> local;
    // Read inside a queue task, because loadLocalDictionary swaps the index in through the same
    // queue.
    m_cacheQueue->sync([&] { local = m_localDictionary.find(key); });
    if (local) {
        const DictionaryResult result = resultFromLocalEntry(*local);
        // A local hit is kept in memory only. With no file written, it never appears in recent
        // lookups rebuilt from the folder.
        m_cacheQueue->async([this, key, result] { remember(key, result); });
        deliver(result, recordRecentLookup, keyCompletion);
        return;
    }

    // Still not found: the online sources get the key, which may be the lemma or the first
    // stripped candidate.
    askOnlineSources(key, recordRecentLookup, std::move(keyCompletion));
}

void DictionaryService::askOnlineSources(const QString& key, bool recordRecentLookup, Completion completion)
{
    // The completions may run after the service is gone; the QPointer makes them do nothing then.
    QPointer<DictionaryService> self(this);
    m_online->fetchFromAPI(key, [self, key, recordRecentLookup,
                                 completion = std::move(completion)](Decoded<DictionaryResult> primary) {
        if (!self) {
            return;
        }
        // The free dictionary service is asked first. Wiktionary is asked only after it fails, and
        // failureToTell runs only when both have failed.
        if (primary.ok()) {
            self->store(key, primary.value(), recordRecentLookup);
            self->deliver(primary, recordRecentLookup, completion);
            return;
        }
        logLine({QStringLiteral("DictionaryService: Primary API failed for '"), key,
                 QStringLiteral("', trying Wiktionary...")});
        self->m_online->fetchFromWiktionary(
            key, [self, key, recordRecentLookup, completion, primary](Decoded<DictionaryResult> secondary) {
                if (!self) {
                    return;
                }
                if (secondary.ok()) {
                    self->store(key, secondary.value(), recordRecentLookup);
                    self->deliver(secondary, recordRecentLookup, completion);
                    return;
                }
                logLine({QStringLiteral("DictionaryService: Wiktionary also failed for '"), key,
                         QStringLiteral("'")});
                self->deliver(failureToTell(primary, secondary), recordRecentLookup, completion);
            });
    });
}

void DictionaryService::store(const QString& key, const DictionaryResult& result, bool recordRecentLookup)
{
    // The file's date moves only when the lookup is recorded; otherwise save keeps the file's
    // date, as DictionaryCacheFiles::save describes.
    m_cacheQueue->async([this, key, result, recordRecentLookup] {
        remember(key, result);
        saveToPersistentCache(key, result, recordRecentLookup);
    });
}

void DictionaryService::deliver(const Decoded<DictionaryResult>& outcome, bool recordRecentLookup,
                                const Completion& completion)
{
    // Always queued, even on the service's own thread, so a completion never runs inside lookup.
    // addToRecentLookups queues its own update, so the list changes only after the completion has
    // run.
    QMetaObject::invokeMethod(
        this,
        [this, outcome, recordRecentLookup, completion] {
            if (outcome.ok() && recordRecentLookup) {
                addToRecentLookups(outcome.value().word);
            }
            if (completion) {
                completion(outcome);
            }
        },
        Qt::QueuedConnection);
}

// MARK: - Normalisation

namespace {
// "company's" and "companies'" (either apostrophe) without the possessive
// ending; any other text unchanged.
QString withoutPossessive(const QString& word)
{
    auto isApostrophe = [](QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); };
    qsizetype end = word.size();
    // Trace: "company's" loses the "'s" and becomes "company", and "companies'" loses its one
    // apostrophe. "'s" alone comes back whole, because nothing before the ending is a letter or
    // digit.
    if (end >= 2 && word.at(end - 1) == QLatin1Char('s') && isApostrophe(word.at(end - 2))) {
        end -= 2;
    } else if (end >= 1 && isApostrophe(word.at(end - 1))) {
        end -= 1;
    } else {
        return word;
    }
    return end > 0 && word.at(end - 1).isLetterOrNumber() ? word.left(end) : word;
}
} // namespace

QString DictionaryService::englishLemmaForDisplay(const QString& word, Lemmatizer& lemmatizer)
{
    const QString normalized = word.trimmed().toLower();
    // Empty text and phrases come back only trimmed and lower-cased; the lemmatizer is never asked
    // about them.
    if (normalized.isEmpty() || normalized.contains(QLatin1Char(' '))) {
        return normalized;
    }
    // A possessive is two tokens to an English tagger ("company" and "'s");
    // only the first one's lemma counts. The first token is a word of its
    // own, so it stands for itself when it has no other lemma.
    const QString token = withoutPossessive(normalized);
    if (token != normalized) {
        return lemmatizer.lemma(token).value_or(token).toLower();
    }
    return lemmatizer.lemma(normalized).value_or(normalized).toLower();
}

const QStringList& DictionaryService::noStripEndings()
{
    // Endings where a final "s" is not a plural ("famous", "glass", "basis", "kindness"). A word
    // ending in any of them gets no candidates at all.
    static const QStringList endings{
        QStringLiteral("ous"),  QStringLiteral("ious"), QStringLiteral("eous"),  QStringLiteral("us"),
        QStringLiteral("ss"),   QStringLiteral("is"),   QStringLiteral("ness"),  QStringLiteral("less"),
        QStringLiteral("wards"), QStringLiteral("ics"), QStringLiteral("itis"),
    };
    return endings;
}

const QList<DictionaryService::SuffixRule>& DictionaryService::suffixRules()
{
    // Every matching rule adds a candidate, in this order. The minimum stem of 3 leaves short
    // words alone: "yes" has a stem of 1 under "es" and 2 under "s", so it gets none.
    static const QList<SuffixRule> rules{
        {QStringLiteral("ologies"), QStringLiteral("ology"), 3}, {QStringLiteral("nesses"), QStringLiteral("ness"), 3},
        {QStringLiteral("ments"), QStringLiteral("ment"), 3},    {QStringLiteral("ists"), QStringLiteral("ist"), 3},
        {QStringLiteral("isms"), QStringLiteral("ism"), 3},      {QStringLiteral("ings"), QStringLiteral("ing"), 3},
        {QStringLiteral("ies"), QStringLiteral("y"), 3},         {QStringLiteral("ses"), QStringLiteral("se"), 3},
        {QStringLiteral("ers"), QStringLiteral("er"), 3},        {QStringLiteral("ors"), QStringLiteral("or"), 3},
        {QStringLiteral("es"), QStringLiteral("e"), 3},          {QStringLiteral("es"), QString(), 3},
        {QStringLiteral("s"), QString(), 3},
    };
    return rules;
}

QStringList DictionaryService::suffixStrippedCandidates(const QString& word)
{
    // Whole user-visible characters, so an ending never matches half of one.
    const QStringList w = SystemDictionaryParser::graphemes(word.toLower());
    // The endings are ASCII, one character per grapheme.
    const auto endsWith = [&w](const QString& ending) {
        const qsizetype n = ending.size();
        if (n > w.size()) {
            return false;
        }
        for (qsizetype i = 0; i < n; ++i) {
            if (w.at(w.size() - n + i) != ending.at(i)) {
                return false;
            }
        }
        return true;
    };
    for (const QString& ending : noStripEndings()) {
        if (endsWith(ending)) {
            return {};
        }
    }
    const QString whole = w.join(QString());
    QStringList candidates;
    for (const SuffixRule& rule : suffixRules()) {
        if (!endsWith(rule.suffix)) {
            continue;
        }
        const qsizetype stemLength = w.size() - rule.suffix.size();
        if (stemLength < rule.minStemLength) {
            continue;
        }
        // Trace "parties": "ies" gives "party", the two "es" rules give "partie" and "parti", and
        // "s" gives "partie" again, which is dropped. The list is party, partie, parti.
        const QString candidate = w.mid(0, stemLength).join(QString()) + rule.replacement;
        if (candidate != whole && !candidates.contains(candidate)) {
            candidates.append(candidate);
        }
    }
    return candidates;
}

// MARK: - System dictionary

std::optional<SystemDictionary::Dictionary> DictionaryService::definitionDictionary()
{
    // call_once makes the choice a single time even when lookups run on several threads. A search
    // that found nothing is kept as nullopt and never retried.
    std::call_once(m_dictionaryChosen, [this] { m_definitionDictionary = findDefinitionDictionary(); });
    return m_definitionDictionary;
}

std::optional<SystemDictionary::Dictionary> DictionaryService::findDefinitionDictionary()
{
    SystemDictionary* system = m_dependencies.systemDictionary.get();
    if (!system) {
        return std::nullopt;
    }
    const std::optional<QList<SystemDictionary::Dictionary>> active = system->activeDictionaries();
    if (!active) {
        Log::line(QStringLiteral("DictionaryService: Could not get active dictionaries"));
        return std::nullopt;
    }
    static const QStringList qualifying = {QStringLiteral("new oxford american"),
                                           QStringLiteral("oxford dictionary of english"),
                                           QStringLiteral("oxford american"), QStringLiteral("wordnet")};
    static const QStringList skipWords = {QStringLiteral("thesaurus"), QStringLiteral("writer")};
    QList<QPair<SystemDictionary::Dictionary, QString>> pairs;
    for (const SystemDictionary::Dictionary& dictionary : *active) {
        if (!dictionary.isNull()) {
            pairs.append({dictionary, system->name(dictionary)});
        }
    }
    // Skip words are checked before qualifying names, so a thesaurus whose name mentions an Oxford
    // dictionary is never chosen. The first qualifying dictionary in the active order wins.
    for (const auto& [dictionary, name] : pairs) {
        const QString lower = name.toLower();
        if (std::any_of(skipWords.begin(), skipWords.end(), [&](const QString& s) { return lower.contains(s); })) {
            continue;
        }
        if (std::any_of(qualifying.begin(), qualifying.end(), [&](const QString& q) { return lower.contains(q); })) {
            logLine({QStringLiteral("DictionaryService: Using dictionary: '"), name, QStringLiteral("'")});
            return dictionary;
        }
    }
    // Nothing qualified; every name is logged so the choice can be checked.
    for (const auto& pair : pairs) {
        logLine({QStringLiteral("DictionaryService: Available dictionary: '"), pair.second, QStringLiteral("'")});
    }
    return std::nullopt;
}

std::optional<DictionaryResult> DictionaryService::fetchFromSystemDictionary(const QString& word)
{
    const QString term = word.trimmed();
    // Blank and over-long terms are turned away before the system dictionary is asked.
    if (term.isEmpty() || SystemDictionaryParser::characterCount(term) > maxSystemDictionaryTermLength) {
        return std::nullopt;
    }
    const std::optional<SystemDictionary::Dictionary> dictionary = definitionDictionary();
    if (!dictionary) {
        Log::line(QStringLiteral("DictionaryService: No system dictionary available, skipping"));
        return std::nullopt;
    }
    SystemDictionary& system = *m_dependencies.systemDictionary;
    const SystemDictionary::TermRange range = system.termRange(*dictionary, term, 0);
    // A location of -1 is the range's not-found mark.
    if (range.location == -1) {
        logLine({QStringLiteral("DictionaryService: System dictionary — no term found for '"), term,
                 QStringLiteral("'")});
        return std::nullopt;
    }
    const std::optional<QString> text = system.textDefinition(*dictionary, term, range);
    if (!text) {
        logLine({QStringLiteral("DictionaryService: System dictionary — no definition for '"), term,
                 QStringLiteral("'")});
        return std::nullopt;
    }
    std::optional<DictionaryResult> result = SystemDictionaryParser::parseSystemDictionaryText(term, *text);
    if (result) {
        // A word joiner keeps a number inside a sense's text from reading as
        // the next sense's number; it is no part of the text the user reads.
        const QChar wordJoiner(0x2060);
        for (Meaning& meaning : result->meanings) {
            for (Definition& definition : meaning.definitions) {
                definition.definition.remove(wordJoiner);
                if (definition.example) {
                    definition.example->remove(wordJoiner);
                }
            }
        }
    }
    return result;
}

// MARK: - Caches and recent lookups

void DictionaryService::saveToPersistentCache(const QString& key, const DictionaryResult& result, bool bumpRecentOrder)
{
    m_files->save(key, result, bumpRecentOrder);
}

void DictionaryService::touchCacheFile(const QString& key)
{
    m_files->touch(key);
}

std::optional<DictionaryResult> DictionaryService::cachedResult(const QString& key, const QString& normalized,
                                                                QString* foundUnder)
{
    // Memory is searched first, under key and then normalized; foundUnder reports which one hit.
    for (const QString& k : {key, normalized}) {
        if (const DictionaryResult* held = m_cache.object(k)) {
            *foundUnder = k;
            return *held;
        }
    }
    // The files are the store, read under the name the chain stored under; a
    // damaged one reads as nothing, a miss.
    for (const QString& k : {key, normalized}) {
        if (std::optional<DictionaryResult> kept = m_files->read(k)) {
            // A file hit is copied into memory, so the next lookup of that key skips the disk.
            remember(k, *kept);
            *foundUnder = k;
            return kept;
        }
        // When normalized equals key, the second pass would read the same file again.
        if (normalized == key) {
            break;
        }
    }
    return std::nullopt;
}

void DictionaryService::remember(const QString& key, const DictionaryResult& result)
{
    m_cache.insert(key, new DictionaryResult(result));
}

void DictionaryService::waitForStartupLoad()
{
    // Returns once startupDone is set, or as soon as shutdown begins.
    m_background->waitForStartup();
}

void DictionaryService::waitForPendingCacheWork()
{
    m_cacheQueue->drain();
}

void DictionaryService::startStartupLoad()
{
    // Runs on the pool. The folder listing feeds the recent lookups, then the local dictionary
    // loads, and only after both is waitForStartup released.
    m_background->run([this] {
        // Only names and dates: lookups read their files when asked, and the
        // recent lookups need just the newest few.
        if (std::optional<std::vector<DictionaryCacheFiles::Listed>> listed = m_files->list()) {
            Log::line(QStringLiteral("DictionaryService: Loaded ") + QString::number(listed->size()) +
                      QStringLiteral(" entries from persistent cache"));
            publishRecentLookups(m_files->newestWords(std::move(*listed), removedFromRecent(), maxRecentLookups));
        }
        loadLocalDictionary();
        m_background->markStartupDone();
        // Parsing the phrase list leaves tens of megabytes of freed blocks in
        // this thread's heap arena; hand them back so the idle app stays
        // small. It takes a while, so only after lookups may use the list.
        ::malloc_trim(0);
    });
}

void DictionaryService::loadLocalDictionary()
{
    const QString path = m_dependencies.localDictionaryPath;
    if (path.isEmpty() || !QFile::exists(path)) {
        Log::line(QStringLiteral("Info: dictionary.json not found in bundle, using API only"));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("Error loading local dictionary: ") + file.errorString() +
                  QStringLiteral(". Will use API only."));
        return;
    }
    Decoded<std::vector<LocalDictionaryEntry>> decoded = LocalDictionaryEntry::arrayFromJson(file.readAll());
    if (!decoded.ok()) {
        Log::line(QStringLiteral("Error loading local dictionary: ") + decoded.error().message +
                  QStringLiteral(". Will use API only."));
        return;
    }
    // Indexed off the queue, so the lookups it serves wait only for the swap.
    LocalDictionaryIndex table;
    table.build(std::move(decoded).value());
    const qsizetype count = table.size();
    // m_localDictionary is replaced only inside a queue task, the same way lookup reads it.
    m_cacheQueue->sync([&] { m_localDictionary.swap(table); });
    Log::line(QStringLiteral("Loaded ") + QString::number(count) + QStringLiteral(" local dictionary entries"));
}

void DictionaryService::refreshRecentLookups()
{
    m_background->run([this] { loadRecentLookupsFromCache(); });
}

void DictionaryService::loadRecentLookupsFromCache()
{
    if (std::optional<std::vector<DictionaryCacheFiles::Listed>> listed = m_files->list()) {
        publishRecentLookups(m_files->newestWords(std::move(*listed), removedFromRecent(), maxRecentLookups));
    }
}

// Posted to the application object rather than to the service, so the task still runs, and only
// logs, when the service has been destroyed meanwhile.
void DictionaryService::publishRecentLookups(const QStringList& words)
{
    QPointer<DictionaryService> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, words] {
            if (self) {
                // The files were read off this thread: a word removed meanwhile
                // must not come back with the list read before its removal.
                const QSet<QString> hidden = self->removedFromRecent();
                QStringList shown = words;
                shown.removeIf([&hidden](const QString& w) { return hidden.contains(w.toLower()); });
                self->setRecentLookups(shown);
            }
            Log::line(QStringLiteral("DictionaryService: Restored ") + QString::number(words.size()) +
                      QStringLiteral(" recent lookups from cache"));
        },
        Qt::QueuedConnection);
}

void DictionaryService::setRecentLookups(const QStringList& words)
{
    // An equal list emits nothing, so a rebuild that finds the same words leaves listeners alone.
    if (words != m_recentLookups) {
        m_recentLookups = words;
        emit recentLookupsChanged();
    }
}

QSet<QString> DictionaryService::removedFromRecent() const
{
    QSet<QString> words;
    // Removed words are kept lower-cased, so every check against them lower-cases the word first.
    for (const QString& word : Settings::shared().value(SettingsKeys::recentLookupsRemoved)) {
        words.insert(word.toLower());
    }
    return words;
}

void DictionaryService::setRemovedFromRecent(const QSet<QString>& words)
{
    // Saved as a list, in the set's own order.
    Settings::shared().setValue(SettingsKeys::recentLookupsRemoved, QStringList(words.begin(), words.end()));
}

namespace {
QStringList withoutWord(QStringList words, const QString& lower)
{
    words.removeIf([&lower](const QString& w) { return w.toLower() == lower; });
    return words;
}
} // namespace

// Runs queued on the service's thread. A word looked up again stops being hidden, every spelling
// of it leaves the list, and the new spelling goes first, cut to maxRecentLookups. With "Run"
// listed, looking up "run" leaves a single "run" in front.
void DictionaryService::addToRecentLookups(const QString& word)
{
    QMetaObject::invokeMethod(
        this,
        [this, word] {
            const QString lower = word.toLower();
            QSet<QString> hidden = removedFromRecent();
            // Rewriting an unchanged set would only cost a settings-file write per lookup.
            if (hidden.remove(lower)) {
                setRemovedFromRecent(hidden);
            }
            QStringList words = withoutWord(m_recentLookups, lower);
            words.prepend(word);
            setRecentLookups(words.mid(0, maxRecentLookups));
        },
        Qt::QueuedConnection);
}

// The removal is also saved to the settings, so later rebuilds from the folder keep the word out
// even though its file remains.
void DictionaryService::removeFromRecentLookups(const QString& word)
{
    QMetaObject::invokeMethod(
        this,
        [this, word] {
            const QString lower = word.toLower();
            QSet<QString> hidden = removedFromRecent();
            hidden.insert(lower);
            setRemovedFromRecent(hidden);
            setRecentLookups(withoutWord(m_recentLookups, lower));
        },
        Qt::QueuedConnection);
}
