#include "FakeLemmatizer.h"

void FakeLemmatizer::setLemma(const QString& word, const QString& lemma)
{
    QMutexLocker lock(&m_mutex);
    m_lemmas.insert(word, lemma);
}

QStringList FakeLemmatizer::wordsAsked() const
{
    QMutexLocker lock(&m_mutex);
    return m_asked;
}

std::optional<QString> FakeLemmatizer::lemma(const QString& word)
{
    QMutexLocker lock(&m_mutex);
    m_asked.append(word);
    const auto it = m_lemmas.constFind(word);
    if (it == m_lemmas.constEnd()) {
        return std::nullopt;
    }
    return *it;
}
