#include "platform/linux/WordNetLemmatizer.h"

namespace {
using PartOfSpeech = WordNetDatabase::PartOfSpeech;

struct DetachmentRule
{
    PartOfSpeech pos;
    const char* suffix;
    const char* ending;
};

// WordNet's rules of detachment, in its order.
constexpr DetachmentRule rules[] = {
    {PartOfSpeech::noun, "s", ""},        {PartOfSpeech::noun, "ses", "s"},    {PartOfSpeech::noun, "xes", "x"},
    {PartOfSpeech::noun, "zes", "z"},     {PartOfSpeech::noun, "ches", "ch"},  {PartOfSpeech::noun, "shes", "sh"},
    {PartOfSpeech::noun, "men", "man"},   {PartOfSpeech::noun, "ies", "y"},    {PartOfSpeech::verb, "s", ""},
    {PartOfSpeech::verb, "ies", "y"},     {PartOfSpeech::verb, "es", "e"},     {PartOfSpeech::verb, "es", ""},
    {PartOfSpeech::verb, "ed", "e"},      {PartOfSpeech::verb, "ed", ""},      {PartOfSpeech::verb, "ing", "e"},
    {PartOfSpeech::verb, "ing", ""},      {PartOfSpeech::adjective, "er", ""}, {PartOfSpeech::adjective, "est", ""},
    {PartOfSpeech::adjective, "er", "e"}, {PartOfSpeech::adjective, "est", "e"},
};

constexpr PartOfSpeech lemmaOrder[] = {PartOfSpeech::verb, PartOfSpeech::noun, PartOfSpeech::adjective,
                                       PartOfSpeech::adverb};
} // namespace

WordNetLemmatizer::WordNetLemmatizer() : m_database(WordNetDatabase::system()) {}

WordNetLemmatizer::WordNetLemmatizer(const WordNetDatabase& database) : m_database(database) {}

std::optional<QString> WordNetLemmatizer::lemma(const QString& word)
{
    const QByteArray key = WordNetDatabase::lemmaKey(word);
    if (key.isEmpty() || !m_database.isOpen()) {
        return std::nullopt;
    }
    for (const PartOfSpeech pos : lemmaOrder) {
        if (const std::optional<QByteArray> base = baseForm(key, pos)) {
            return QString::fromUtf8(*base).replace(QLatin1Char('_'), QLatin1Char(' '));
        }
    }
    return std::nullopt;
}

QStringList WordNetLemmatizer::inflectedPartsOfSpeech(const QString& word, const QString& lemma)
{
    const QByteArray key = WordNetDatabase::lemmaKey(word);
    const QByteArray base = WordNetDatabase::lemmaKey(lemma);
    QStringList parts;
    if (key.isEmpty() || base.isEmpty() || key == base || !m_database.isOpen()) {
        return parts;
    }
    for (const PartOfSpeech pos : lemmaOrder) {
        if (baseForm(key, pos) == base) {
            parts.append(WordNetDatabase::partOfSpeechName(pos));
        }
    }
    return parts;
}

std::optional<QByteArray> WordNetLemmatizer::baseForm(const QByteArray& word, PartOfSpeech pos) const
{
    const QList<QByteArray> exceptions = m_database.exceptionBases(word, pos);
    if (!exceptions.isEmpty() && exceptions.first() != word) {
        return exceptions.first();
    }
    const std::optional<QByteArray> morphed = morphWord(word, pos);
    if (morphed && *morphed != word && m_database.contains(*morphed, pos)) {
        return morphed;
    }
    return std::nullopt;
}

std::optional<QByteArray> WordNetLemmatizer::morphWord(const QByteArray& word, PartOfSpeech pos) const
{
    const QList<QByteArray> exceptions = m_database.exceptionBases(word, pos);
    if (!exceptions.isEmpty()) {
        return exceptions.first();
    }
    if (pos == PartOfSpeech::adverb) {
        return std::nullopt;
    }
    QByteArray stem = word;
    QByteArray end;
    if (pos == PartOfSpeech::noun) {
        if (word.endsWith("ful")) {
            stem = word.left(word.lastIndexOf('f'));
            end = "ful";
        } else if (word.endsWith("ss") || word.size() <= 2) {
            return std::nullopt;
        }
    }
    for (const DetachmentRule& rule : rules) {
        if (rule.pos != pos || !stem.endsWith(rule.suffix)) {
            continue;
        }
        const QByteArray candidate = stem.left(stem.size() - qsizetype(qstrlen(rule.suffix))) + rule.ending;
        if (candidate != stem && m_database.contains(candidate, pos)) {
            return candidate + end;
        }
    }
    return std::nullopt;
}
