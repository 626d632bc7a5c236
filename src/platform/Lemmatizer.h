#pragma once

#include <QString>

#include <optional>

// An English lemmatiser given one lower-cased word as a single token: its
// dictionary form, or nothing when it knows none. Safe to call from any thread.
class Lemmatizer
{
public:
    virtual ~Lemmatizer() = default;
    virtual std::optional<QString> lemma(const QString& word) = 0;
};
