#pragma once

#include "models/CaptionCue.h"
#include "models/WordEntry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How the video tab reads a caption line: its words, which of them are worth
// learning for the learner, which cue is current and what identifies a cue.
// Pure functions, so tables test them without a display.
namespace CaptionWords {
// Level of a cleaned, lower-cased token: 1 to 5, or -1 when it has none.
using OrdinalFunction = std::function<int(const QString& token)>;

// Tokens shorter than this are never worth learning.
inline constexpr int minimumWordLength = 4;

// The words of a line, split at every white-space character (a track's cue
// keeps the break between its two lines); empty pieces are dropped.
QStringList split(const QString& text);
// Punctuation trimmed from both ends; inner apostrophes and hyphens stay.
QString cleaned(const QString& word);
// The cleaned word lower-cased, then trimmed of punctuation again.
QString token(const QString& word);

// Known words of the journal: each saved word lower-cased and trimmed, empty ones dropped.
QSet<QString> knownWords(const QList<WordEntry>& entries);

// The known words, rebuilt only when the journal's words changed: the journal
// announces every change (a definition edited too), and hashing thousands of
// words on each would cost more than comparing them.
class KnownWordSet
{
public:
    // true when the set of words changed.
    bool update(const QList<WordEntry>& entries);
    const QSet<QString>& words() const { return m_words; }

private:
    QStringList m_savedWords;
    QSet<QString> m_words;
};

struct Learner
{
    const QSet<QString>* known = nullptr;
    OrdinalFunction ordinal;
    int learnerOrdinal = 3; // A1 = 1 .. C2 = 6
};

// At least four characters, not in the journal, and a level at or above the learner's.
bool isWorthLearning(const QString& token, const Learner& learner);
// The first word of the line worth learning, trimmed of punctuation and
// lower-cased; nothing when none qualifies.
std::optional<QString> firstWorthLearningWord(const QString& text, const Learner& learner);

// The first cue (in list order) with start <= time < start + duration, or -1.
int currentCueIndex(const QList<CaptionCue>& cues, double time);

// Start and duration cut to hundredths, then the text, joined by "|":
// 12.345 s lasting 2.5 s with "Hello there" gives "12.34|2.5|Hello there".
QString cueSignature(const CaptionCue& cue);
} // namespace CaptionWords
