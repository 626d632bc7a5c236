#include "FakeSystemDictionary.h"

QString FakeSystemDictionary::quendleText()
{
    return QStringLiteral("quendle | ˈkwɛnd(ə)l | noun 1 a small copper lamp: she lit the quendle. 2 a lantern • a "
                          "beacon. verb [with object] light with a lamp. PHRASES quendle up brighten.");
}

FakeSystemDictionary::FakeSystemDictionary() : m_names(QStringList{QStringLiteral("WordNet 3.0")}) {}

void FakeSystemDictionary::setActiveDictionaries(const std::optional<QStringList>& names)
{
    QMutexLocker lock(&m_mutex);
    m_names = names;
}

void FakeSystemDictionary::setEntry(const QString& term, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_entries.insert(term, text);
}

void FakeSystemDictionary::setEntryWithoutText(const QString& term)
{
    QMutexLocker lock(&m_mutex);
    m_entries.insert(term, std::nullopt);
}

QStringList FakeSystemDictionary::termsAsked() const
{
    QMutexLocker lock(&m_mutex);
    return m_asked;
}

int FakeSystemDictionary::activeDictionaryQueries() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeQueries;
}

std::optional<QList<SystemDictionary::Dictionary>> FakeSystemDictionary::activeDictionaries()
{
    QMutexLocker lock(&m_mutex);
    ++m_activeQueries;
    if (!m_names) {
        return std::nullopt;
    }
    QList<Dictionary> list;
    for (qsizetype i = 0; i < m_names->size(); ++i) {
        list.append(Dictionary{QString::number(i)});
    }
    return list;
}

QString FakeSystemDictionary::name(const Dictionary& dictionary)
{
    QMutexLocker lock(&m_mutex);
    return m_names ? m_names->value(dictionary.id.toInt()) : QString();
}

SystemDictionary::TermRange FakeSystemDictionary::termRange(const Dictionary&, const QString& text, qsizetype offset)
{
    QMutexLocker lock(&m_mutex);
    const QString term = text.mid(offset);
    m_asked.append(term);
    if (!m_entries.contains(term)) {
        return {};
    }
    return {offset, term.size()};
}

std::optional<QString> FakeSystemDictionary::textDefinition(const Dictionary&, const QString& text, TermRange range)
{
    QMutexLocker lock(&m_mutex);
    return m_entries.value(text.mid(range.location, range.length));
}
