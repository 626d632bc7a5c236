#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An English lemmatiser given one lower-cased word as a single token: its
// dictionary form, or nothing when it knows none. Safe to call from any thread.
class Lemmatizer
{
public:
    virtual ~Lemmatizer() = default;
    virtual std::optional<QString> lemma(const QString& word) = 0;
    // The parts of speech ("noun", "verb", "adjective", "adverb") in which
    // the word is an inflected form of the lemma ("ran" of "run": verb), in
    // the order the lemmatiser tries them; empty when it cannot tell.
    virtual QStringList inflectedPartsOfSpeech(const QString& word, const QString& lemma)
    {
        Q_UNUSED(word);
        Q_UNUSED(lemma);
        return {};
    }
};
