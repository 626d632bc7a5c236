#pragma once

#include "platform/Lemmatizer.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

// A lemmatiser with a fixed table; it records every word it is asked about.
class FakeLemmatizer : public Lemmatizer
{
public:
    void setLemma(const QString& word, const QString& lemma);
    QStringList wordsAsked() const;

    std::optional<QString> lemma(const QString& word) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_lemmas;
    QStringList m_asked;
};
