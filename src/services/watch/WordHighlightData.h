#pragma once

#include "models/CEFRLevel.h"
#include "services/watch/WordDifficulty.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How hard an English word is, from 1 (most frequent) to 5 (rarest), on the
// learner's scale (A1 = 1 .. C2 = 6): the harder of the ordinals that the
// word's ranks in two shipped frequency lists give. Served natively
// (difficultyOrdinal) and to the player page (javaScriptCaptionPreamble).
// Main thread only.
class WordHighlightData : public WordDifficulty
{
public:
    static constexpr const char* googleListName = "google_10000_english.txt";
    static constexpr const char* frequencyListName = "en_50k_frequency.txt";

    // A word's dictionary form, or nothing when there is none.
    using LemmaFunction = std::function<std::optional<QString>(const QString& word)>;

    // Reads both lists from the folder; a missing list logs its name and
    // gives no words.
    WordHighlightData(const QString& resourceDir, LemmaFunction lemma);

    // Word (lower-cased) to the rank of its line, counted from 1 over the
    // non-empty lines; a word listed twice keeps its later rank. A missing
    // file logs; a file that is not UTF-8 gives nothing, silently.
    static QHash<QString, int> loadGoogleRanks(const QString& path);
    static QHash<QString, int> loadFrequencyRanks(const QString& path);
    // The larger of the ordinals the present ranks give; 6 when neither is present.
    static int mergedOrdinal(std::optional<int> googleRank, std::optional<int> frequencyRank);
    static QHash<QString, int> buildMergedLevelMap(const QHash<QString, int>& googleRanks,
                                                   QHash<QString, int> frequencyRanks);

    const QHash<QString, int>& mergedLevelByWord() const { return m_mergedLevelByWord; }

    // 1 to 5 for a lower-cased token trimmed of punctuation, trying its
    // lemma, itself and the suffix candidates of both; -1 when none is listed.
    int difficultyOrdinal(const QString& cleanToken) const override;

    // The script that starts the player page's document-end script: the level
    // map, the contraction hints, the learner's level, the suffix tables and
    // the helper functions that tint caption words.
    QString javaScriptCaptionPreamble(CEFRLevel userLevel, bool includeAtOrAbove);

    // The level map as the page reads it: compact JSON, UTF-8, Base64.
    static QByteArray levelMapPageForm(const QHash<QString, int>& levels);
    // Contraction to lemma ("don't" to "do"), for the page only.
    static const QHash<QString, QString>& contractionLemmaHints();
    static QByteArray contractionHintsPageForm();

private:
    QString lemmatizeToken(const QString& token) const;

    QHash<QString, int> m_mergedLevelByWord;
    LemmaFunction m_lemma;
    std::optional<QByteArray> m_cachedLevelMapBase64;
    std::optional<QByteArray> m_contractionHintsBase64;
};
