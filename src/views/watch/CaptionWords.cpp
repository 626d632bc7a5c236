#include "views/watch/CaptionWords.h"

#include <QLocale>

#include <cmath>

namespace {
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
        QString word = entry.word.toLower().trimmed();
        if (!word.isEmpty())
            known.insert(std::move(word));
    }
    return known;
}

bool CaptionWords::isWorthLearning(const QString& token, const Learner& learner)
{
    if (token.size() < minimumWordLength)
        return false;
    if (learner.known && learner.known->contains(token))
        return false;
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
        if (cue.start <= time && time < cue.start + cue.duration)
            return int(i);
    }
    return -1;
}

QString CaptionWords::cueSignature(const CaptionCue& cue)
{
    return hundredths(cue.start) + QLatin1Char('|') + hundredths(cue.duration) + QLatin1Char('|') + cue.text;
}
