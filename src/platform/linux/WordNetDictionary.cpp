#include "platform/linux/WordNetDictionary.h"

#include "utilities/UnicodeText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
const QString dictionaryId = QStringLiteral("wordnet-3.0");
constexpr char16_t wordJoiner = 0x2060;

// Characters the parser reads as structure: "|" splits the header, brackets
// are dropped as labels, "•" splits sub-senses.
QString neutralised(QString text)
{
    text.replace(QLatin1Char('|'), QLatin1Char('/'));
    text.replace(QLatin1Char('['), QLatin1Char('('));
    text.replace(QLatin1Char(']'), QLatin1Char(')'));
    text.replace(QChar(0x2022), QChar(0x00B7));
    return text;
}

// An example the parser will take as one: it starts with a lower-case letter,
// or is a capitalised sentence that is not all capitals.
bool readsAsExample(const QString& example)
{
    if (example.isEmpty()) {
        return false;
    }
    const char32_t first = example.toUcs4().value(0);
    return QChar::isLower(first) ||
           (QChar::isUpper(first) && example.contains(QLatin1Char(' ')) && example != example.toUpper());
}

// A number that stands alone in a gloss ("2 or 3 times", "from 9 til
// midnight") reads to the parser as a sense number whenever it equals the
// next one expected. A word joiner right after it keeps it from standing
// alone there; it has no width, and the lookup drops it from the result.
QString withNumbersKeptInText(QString text)
{
    static const QRegularExpression standalone(QStringLiteral("(?:^|(?<=\\s))(\\d+)(?=\\s)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return text.replace(standalone, QStringLiteral("\\1") + QChar(wordJoiner));
}

QString chopFullStops(QString text)
{
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text.trimmed();
}
} // namespace

WordNetDictionary::WordNetDictionary() : m_database(WordNetDatabase::system()) {}

WordNetDictionary::WordNetDictionary(const WordNetDatabase& database) : m_database(database) {}

QString WordNetDictionary::dictionaryName()
{
    return QStringLiteral("WordNet 3.0");
}

std::optional<QList<SystemDictionary::Dictionary>> WordNetDictionary::activeDictionaries()
{
    if (!m_database.isOpen()) {
        return std::nullopt;
    }
    return QList<Dictionary>{Dictionary{dictionaryId}};
}

QString WordNetDictionary::name(const Dictionary& dictionary)
{
    return dictionary.id == dictionaryId ? dictionaryName() : QString();
}

QByteArray WordNetDictionary::foundKey(const QString& term) const
{
    const auto known = [this](const QByteArray& key) {
        return std::any_of(WordNetDatabase::allParts.begin(), WordNetDatabase::allParts.end(),
                           [this, &key](WordNetDatabase::PartOfSpeech pos) { return m_database.contains(key, pos); });
    };
    const QByteArray key = WordNetDatabase::lemmaKey(term);
    if (key.isEmpty() || known(key)) {
        return key;
    }
    // WordNet writes its words without accents ("cafe", "naive"); a desktop
    // dictionary finds "café" and "naïve" too.
    const QByteArray plain = WordNetDatabase::lemmaKey(UnicodeText::withoutAccents(term));
    if (plain != key && known(plain)) {
        return plain;
    }
    return key;
}

QList<WordNetDictionary::Block> WordNetDictionary::blocksByUse(const WordNetDatabase& database, QByteArrayView key)
{
    QList<Block> blocks;
    for (const WordNetDatabase::PartOfSpeech pos : WordNetDatabase::allParts) {
        if (std::optional<WordNetDatabase::IndexEntry> entry = database.lookup(key, pos)) {
            blocks.append({pos, std::move(*entry)});
        }
    }
    // WordNet lists the parts of speech in a fixed order (noun first); a
    // desktop dictionary opens with the word's common use. The index's count
    // of senses seen in its tagged texts says which that is ("quick": the
    // adjective, not the noun), then the number of senses; ties keep
    // WordNet's order.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        if (a.entry.taggedSenseCount != b.entry.taggedSenseCount) {
            return a.entry.taggedSenseCount > b.entry.taggedSenseCount;
        }
        return a.entry.synsetOffsets.size() > b.entry.synsetOffsets.size();
    });
    return blocks;
}

SystemDictionary::TermRange WordNetDictionary::termRange(const Dictionary& dictionary, const QString& text,
                                                         qsizetype offset)
{
    if (dictionary.id != dictionaryId || offset < 0 || offset >= text.size()) {
        return {};
    }
    const QByteArray key = foundKey(text.mid(offset));
    for (const WordNetDatabase::PartOfSpeech pos : WordNetDatabase::allParts) {
        if (m_database.contains(key, pos)) {
            return {offset, text.size() - offset};
        }
    }
    return {};
}

QString WordNetDictionary::renderSense(const WordNetDatabase::Gloss& gloss)
{
    // A ": " inside the definition would split it at the wrong place; a
    // no-break space after the colon reads the same and splits nothing.
    QString sense = neutralised(gloss.definition).replace(QStringLiteral(": "), QStringLiteral(":\u00A0"));
    sense = chopFullStops(sense);
    for (const QString& example : gloss.examples) {
        const QString usable = chopFullStops(neutralised(example));
        if (readsAsExample(usable)) {
            sense += QStringLiteral(": ") + usable;
            break;
        }
    }
    return withNumbersKeptInText(sense) + QLatin1Char('.');
}

std::optional<QString> WordNetDictionary::textDefinition(const Dictionary& dictionary, const QString& text,
                                                         TermRange range)
{
    if (dictionary.id != dictionaryId || range.location < 0) {
        return std::nullopt;
    }
    const QString term = text.mid(range.location, range.length);
    const QByteArray key = foundKey(term);
    // Found without its accents, the word shows as it was asked for.
    QString headword = key == WordNetDatabase::lemmaKey(term) ? QString() : term.trimmed();
    QStringList blocks;
    for (const Block& found : blocksByUse(m_database, key)) {
        const WordNetDatabase::PartOfSpeech pos = found.pos;
        QStringList senses;
        for (const qint64 offset : found.entry.synsetOffsets) {
            const std::optional<WordNetDatabase::Synset> synset = m_database.synset(pos, offset);
            if (!synset) {
                continue;
            }
            if (headword.isEmpty()) {
                for (const QString& word : synset->words) {
                    if (word.toLower().toUtf8() == key) {
                        headword = QString(word).replace(QLatin1Char('_'), QLatin1Char(' '));
                        break;
                    }
                }
            }
            senses.append(renderSense(WordNetDatabase::splitGloss(synset->gloss)));
        }
        if (senses.isEmpty()) {
            continue;
        }
        QString block = WordNetDatabase::partOfSpeechName(pos);
        if (senses.size() == 1) {
            block += QLatin1Char(' ') + senses.first();
        } else {
            for (qsizetype i = 0; i < senses.size(); ++i) {
                block += QLatin1Char(' ') + QString::number(i + 1) + QLatin1Char(' ') + senses.at(i);
            }
        }
        blocks.append(block);
    }
    if (blocks.isEmpty()) {
        return std::nullopt;
    }
    if (headword.isEmpty()) {
        headword = QString::fromUtf8(key).replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    return neutralised(headword) + QStringLiteral(" |  | ") + blocks.join(QLatin1Char(' '));
}
