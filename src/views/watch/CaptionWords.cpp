/*
 * Implements the caption word helpers: splitting a line on white space, trimming punctuation,
 * lower-casing into tokens, judging tokens against the learner's known words and level ordinal,
 * finding the current cue by time and building a cue's signature. KnownWordSet keeps the journal's
 * words as last seen, so the known set is rebuilt only when a saved word differs.
 */
#include "views/watch/CaptionWords.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
// Truncates toward zero rather than rounding: 12.345 gives "12.34" and -1.239 gives "-1.23". A
// whole value gets ".0", so 3 prints as "3.0"; infinities and NaN get no suffix.
QString hundredths(double seconds)
{
    const double cut = std::trunc(seconds * 100) / 100;
    QString text = QString::number(cut, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(cut) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

QStringList CaptionWords::split(const QString& text)
{
    QStringList words;
    qsizetype start = -1;
    // The loop runs one step past the end so a word ending the text is still flushed: "  a b "
    // gives ["a", "b"].
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

QString CaptionWords::cleaned(const QString& word)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    // Any punctuation character at either end goes, so "\"Hello,\"" becomes "Hello"; a word made
    // only of punctuation becomes empty.
    while (begin < end && word.at(begin).isPunct())
        ++begin;
    while (end > begin && word.at(end - 1).isPunct())
        --end;
    return word.mid(begin, end - begin);
}

QString CaptionWords::token(const QString& word)
{
    return cleaned(cleaned(word).toLower());
}

QSet<QString> CaptionWords::knownWords(const QList<WordEntry>& entries)
{
    QSet<QString> known;
    known.reserve(entries.size());
    for (const WordEntry& entry : entries) {
        const QString& word = entry.word;
        // Most saved words are already lower-case and trimmed: share them, no copy.
        const bool clean = !word.isEmpty() && !word.front().isSpace() && !word.back().isSpace() &&
                           std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isUpper(); });
        if (clean) {
            known.insert(word);
            continue;
        }
        // Other words are lower-cased and trimmed; one made only of spaces becomes empty and is
        // skipped.
        QString lowered = word.toLower().trimmed();
        if (!lowered.isEmpty())
            known.insert(std::move(lowered));
    }
    return known;
}

bool CaptionWords::KnownWordSet::update(const QList<WordEntry>& entries)
{
    // Words are compared in order, so a reordered journal counts as different here and is
    // rehashed.
    bool same = entries.size() == m_savedWords.size();
    for (qsizetype i = 0; same && i < entries.size(); ++i)
        same = entries.at(i).word == m_savedWords.at(i);
    if (same)
        return false;
    m_savedWords.clear();
    m_savedWords.reserve(entries.size());
    for (const WordEntry& entry : entries)
        m_savedWords.append(entry.word);
    QSet<QString> words = knownWords(entries);
    // Same set after rebuilding (only order, case or spacing changed): the saved copy is
    // refreshed, but no change is reported.
    if (words == m_words)
        return false;
    m_words = std::move(words);
    return true;
}

bool CaptionWords::isWorthLearning(const QString& token, const Learner& learner)
{
    if (token.size() < minimumWordLength)
        return false;
    if (learner.known && learner.known->contains(token))
        return false;
    // Without an ordinal function every token has -1 and none is worth learning.
    const int ordinal = learner.ordinal ? learner.ordinal(token) : -1;
    return ordinal >= 0 && ordinal >= learner.learnerOrdinal;
}

std::optional<QString> CaptionWords::firstWorthLearningWord(const QString& text, const Learner& learner)
{
    for (const QString& piece : split(text)) {
        const QString trimmed = cleaned(piece);
        if (trimmed.isEmpty())
            continue;
        if (isWorthLearning(cleaned(trimmed.toLower()), learner))
            return trimmed.toLower();
    }
    return std::nullopt;
}

int CaptionWords::currentCueIndex(const QList<CaptionCue>& cues, double time)
{
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const CaptionCue& cue = cues.at(i);
        // Half-open span: a cue starting at 2.0 and lasting 3.0 covers 2.0 but not 5.0, and where
        // cues overlap the earlier one in the list wins.
        if (cue.start <= time && time < cue.start + cue.duration)
            return int(i);
    }
    return -1;
}

QString CaptionWords::cueSignature(const CaptionCue& cue)
{
    return hundredths(cue.start) + QLatin1Char('|') + hundredths(cue.duration) + QLatin1Char('|') + cue.text;
}
