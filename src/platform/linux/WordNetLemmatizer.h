#pragma once

#include "platform/Lemmatizer.h"
#include "platform/linux/WordNetDatabase.h"

// WordNet's morphology ("Morphy": exception lists, then the rules of
// detachment, each result checked against the index) on the whole word as one
// token, trying verb, noun, adjective and adverb in that order; the first base
// form that differs from the word wins ("was": be, "mice": mouse).
class WordNetLemmatizer : public Lemmatizer
{
public:
    WordNetLemmatizer();
    explicit WordNetLemmatizer(const WordNetDatabase& database);

    std::optional<QString> lemma(const QString& word) override;
    QStringList inflectedPartsOfSpeech(const QString& word, const QString& lemma) override;

    // Morphy's first base form of the word for one part of speech.
    std::optional<QByteArray> baseForm(const QByteArray& word, WordNetDatabase::PartOfSpeech pos) const;

private:
    std::optional<QByteArray> morphWord(const QByteArray& word, WordNetDatabase::PartOfSpeech pos) const;

    const WordNetDatabase& m_database;
};
