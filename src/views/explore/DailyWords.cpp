/*
 * Chooses the word cards Explore shows: two pool words a day, up to six recommended pool words the
 * reader has not met, and up to six AI suggestions dressed as cards. Each pick rotates through a
 * list by the day number plus an offset, so the same inputs on the same day give the same cards.
 * Journal, recent, dismissed and pool words are all compared in one lower-cased, composed form. AI
 * suggestions can be reordered so those with a picture come first, with the result handed back
 * later on the context's thread.
 */
#include "views/explore/DailyWords.h"

#include "utilities/Clock.h"
#include "utilities/ContextGuard.h"
#include "views/explore/WordPool.h"

#include <memory>
#include <vector>

namespace {
// This is the upper bound for every card list built here, rotated picks and AI cards alike.
constexpr int maxCards = 6;

BrandColor rgb(double red, double green, double blue)
{
    return BrandColor{red, green, blue, 1.0};
}

// The pool's words in comparison form, in row order, made once.
const QStringList& poolComparisonForms()
{
    // The list is built on first use and then kept. Entry i is the form of pool row i, which
    // recommendedWordsFromSet relies on when it reads both lists side by side.
    static const QStringList forms = [] {
        QStringList list;
        for (const DailyWordEntry& entry : WordPool::wordPool()) {
            list.append(DailyWords::comparisonForm(entry.word));
        }
        return list;
    }();
    return forms;
}

// pickRotated over the pool rows listed.
QList<DailyWordEntry> pickRotatedRows(const QList<DailyWordEntry>& pool, const QList<qsizetype>& rows,
                                      qint64 seedOffset, int day)
{
    // Callers pass only a non-empty row list, so n is never zero here.
    const qint64 n = rows.size();
    const qint64 start = (qint64(day) + seedOffset) % n;
    const qint64 m = qMin<qint64>(n, maxCards);
    QList<DailyWordEntry> picked;
    picked.reserve(m);
    for (qint64 i = 0; i < m; ++i) {
        picked.append(pool.at(rows.at((start + i) % n)));
    }
    return picked;
}

// A reason of only spaces and tabs is no reason; line breaks count as content.
bool hasContent(const QString& why)
{
    for (QChar c : why) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            return true;
        }
    }
    return false;
}
} // namespace

int DailyWords::dayNumber()
{
    const QDate today = Clock::shared().now().date();
    // This gives the day of the year, 1 to 366. An invalid date falls back to day 1.
    return today.isValid() ? today.dayOfYear() : 1;
}

QString DailyWords::comparisonForm(const QString& word)
{
    // Lower-casing lets "Café" meet "café". Composing afterwards makes an e followed by a
    // combining accent equal the single accented letter.
    QString lower = word.toLower();
    // Composition only ever changes text holding a character from U+0300 up
    // (combining marks and beyond); most words never get there, and this runs
    // for every pool row at every render.
    for (QChar c : std::as_const(lower)) {
        if (c.unicode() >= 0x0300) {
            return lower.normalized(QString::NormalizationForm_C);
        }
    }
    return lower;
}

QList<DailyWordEntry> DailyWords::todaysWords(int day)
{
    const QList<DailyWordEntry>& pool = WordPool::wordPool();
    const qsizetype n = pool.size();
    // Day numbers start at 1; anything below counts as the first day.
    const qsizetype s = ((qMax(day, 1) - 1) * 2) % n;
    return {pool.at(s), pool.at((s + 1) % n)};
}

QList<DailyWordEntry> DailyWords::pickRotated(const QList<DailyWordEntry>& list, qint64 seedOffset, int day)
{
    const qint64 n = list.size();
    if (n == 0) {
        return {};
    }
    // The pick starts at (day + offset) mod n and takes up to six entries in a row, wrapping. With
    // 10 entries, day 5 and offset 12, start is 7 and the picked entries are 7, 8, 9, 0, 1, 2.
    // With fewer than six entries, each is taken once.
    const qint64 start = (qint64(day) + seedOffset) % n;
    const qint64 m = qMin<qint64>(n, maxCards);
    QList<DailyWordEntry> picked;
    picked.reserve(m);
    for (qint64 i = 0; i < m; ++i) {
        picked.append(list.at((start + i) % n));
    }
    return picked;
}

QSet<QString> DailyWords::journalComparisonSet(const QList<WordEntry>& journalEntries)
{
    QSet<QString> set;
    // Words that differ only in case or composition collapse into one entry.
    set.reserve(journalEntries.size());
    for (const WordEntry& entry : journalEntries) {
        set.insert(comparisonForm(entry.word));
    }
    return set;
}

QList<DailyWordEntry> DailyWords::recommendedWords(const QList<WordEntry>& journalEntries,
                                                   const QStringList& recentLookups,
                                                   const QSet<QString>& dismissedWords, int day)
{
    return recommendedWordsFromSet(journalComparisonSet(journalEntries), recentLookups, dismissedWords, day);
}

QList<DailyWordEntry> DailyWords::recommendedWordsFromSet(const QSet<QString>& journalWords,
                                                          const QStringList& recentLookups,
                                                          const QSet<QString>& dismissedWords, int day)
{
    // The journal can hold thousands of words while recents and dismissals
    // stay short: count the unions through the small sets instead of copying
    // the journal's set into new ones.
    QSet<QString> recentsOnly;
    // Recents already in the journal are left out, so each known word is counted once.
    for (const QString& word : recentLookups) {
        QString form = comparisonForm(word);
        if (!journalWords.contains(form)) {
            recentsOnly.insert(std::move(form));
        }
    }
    QSet<QString> dismissedOnly;
    for (const QString& word : dismissedWords) {
        QString form = comparisonForm(word);
        // A dismissed word the reader already knows stays counted as known, not as dismissed.
        if (!journalWords.contains(form) && !recentsOnly.contains(form)) {
            dismissedOnly.insert(std::move(form));
        }
    }
    // These sums equal the sizes of the unions without building them. excludedCount is how many
    // distinct forms are ruled out.
    const qint64 knownCount = qint64(journalWords.size()) + recentsOnly.size();
    const qint64 excludedCount = knownCount + dismissedOnly.size();

    const QList<DailyWordEntry>& pool = WordPool::wordPool();
    const QStringList& forms = poolComparisonForms();
    // Row numbers, not entries: only the six picked rows are copied.
    QList<qsizetype> candidates;
    QList<qsizetype> onlyDismissed;
    // In pool order, each row is skipped as known, held back as dismissed, or kept as a candidate.
    for (qsizetype i = 0; i < pool.size(); ++i) {
        const QString& form = forms.at(i);
        if (journalWords.contains(form) || recentsOnly.contains(form)) {
            continue;
        }
        (dismissedOnly.contains(form) ? onlyDismissed : candidates).append(i);
    }
    if (!candidates.isEmpty()) {
        // The offset grows as the reader learns or dismisses words, so the rotation shifts even
        // within one day.
        return pickRotatedRows(pool, candidates, excludedCount, day);
    }
    if (!onlyDismissed.isEmpty()) {
        // The sum of the two sizes, not the size of their union.
        return pickRotatedRows(pool, onlyDismissed, knownCount + dismissedWords.size(), day);
    }
    // When every pool word is known, the whole pool rotates so there are still cards to show.
    return pickRotated(pool, knownCount, day);
}

quint64 DailyWords::wordHash(const QString& word)
{
    // The hash xors in each UTF-8 byte and then multiplies, using fixed constants and no seed. A
    // word therefore hashes the same in every run.
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : word.toUtf8()) {
        hash ^= quint64(quint8(byte));
        hash *= 1099511628211ULL;
    }
    return hash;
}

const QList<QList<BrandColor>>& DailyWords::aiCardGradients()
{
    static const QList<QList<BrandColor>> gradients = {
        {rgb(0.85, 0.55, 0.25), rgb(0.6, 0.35, 0.15)}, {rgb(0.6, 0.45, 0.75), rgb(0.4, 0.25, 0.55)},
        {rgb(0.3, 0.35, 0.7), rgb(0.2, 0.15, 0.45)},   {rgb(0.2, 0.65, 0.8), rgb(0.1, 0.4, 0.6)},
        {rgb(0.25, 0.45, 0.35), rgb(0.15, 0.3, 0.25)}, {rgb(0.75, 0.45, 0.2), rgb(0.5, 0.3, 0.1)},
    };
    return gradients;
}

const QStringList& DailyWords::aiCardIcons()
{
    static const QStringList icons = {QStringLiteral("sparkles"),  QStringLiteral("leaf.fill"),
                                      QStringLiteral("book.fill"), QStringLiteral("light.max"),
                                      QStringLiteral("star.fill"), QStringLiteral("heart.fill")};
    return icons;
}

QList<DailyWordEntry> DailyWords::aiRecommendationsToDisplay(const QList<AIRecommendation>& recommendations)
{
    QList<DailyWordEntry> cards;
    for (const AIRecommendation& recommendation : recommendations.mid(0, maxCards)) {
        // Hashing the comparison form gives "Serene" and "serene" the same colours and icon. k
        // indexes both six-entry lists.
        const qsizetype k =
            qsizetype(wordHash(comparisonForm(recommendation.word)) % quint64(aiCardIcons().size()));
        DailyWordEntry entry;
        entry.word = recommendation.word;
        entry.definition = recommendation.definition;
        entry.searchTerms = {recommendation.word};
        entry.gradient = aiCardGradients().at(k);
        entry.icon = aiCardIcons().at(k);
        // A reason made only of blanks is dropped, leaving why unset as it is on pool cards.
        if (recommendation.why && hasContent(*recommendation.why)) {
            entry.why = recommendation.why;
        }
        cards.append(entry);
    }
    return cards;
}

void DailyWords::prioritizeAIRecommendationsWithImages(const QList<AIRecommendation>& recommendations,
                                                       const AvailabilityCheck& check,
                                                       PrioritizedCompletion completion, QObject* context)
{
    const RequiredContextGuard guard(context);
    // The context is checked before posting and again when the queued call runs, since it can be
    // destroyed in between. The completion thus runs, if at all, later on the context's thread,
    // never inside this call.
    auto deliver = [guard, completion](QList<AIRecommendation> ordered) {
        if (!guard.alive()) {
            return;
        }
        QMetaObject::invokeMethod(
            guard.context(),
            [guard, completion, ordered] {
                if (guard.alive() && completion) {
                    completion(ordered);
                }
            },
            Qt::QueuedConnection);
    };
    // With nothing to reorder or no way to check, the list goes back unchanged, still through the
    // queued path.
    if (recommendations.size() < 2 || !check) {
        deliver(recommendations);
        return;
    }

    struct Run
    {
        QList<AIRecommendation> input;
        std::vector<bool> flags;
        qsizetype pending = 0;
    };
    // Every check callback shares this state. It lives until the last callback is done, whatever
    // order the answers arrive in.
    auto run = std::make_shared<Run>();
    run->input = recommendations;
    run->flags.assign(size_t(recommendations.size()), false);
    run->pending = recommendations.size();
    for (qsizetype i = 0; i < recommendations.size(); ++i) {
        check(recommendations.at(i).word, [run, i, deliver](bool available) {
            run->flags[size_t(i)] = available;
            // Only the final answer builds the order; earlier ones just record their flag.
            if (--run->pending > 0) {
                return;
            }
            QList<AIRecommendation> ordered;
            // Pass 0 takes the words with a picture and pass 1 the rest, each in input order.
            // Flags false, true, false over a, b, c give b, a, c.
            for (int pass = 0; pass < 2; ++pass) {
                for (qsizetype j = 0; j < run->input.size(); ++j) {
                    if (run->flags[size_t(j)] == (pass == 0)) {
                        ordered.append(run->input.at(j));
                    }
                }
            }
            deliver(ordered);
        });
    }
}
