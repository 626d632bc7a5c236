#include "platform/linux/WordNetDatabase.h"

#include <QtGlobal>

namespace {
const char* fileSuffix(WordNetDatabase::PartOfSpeech pos)
{
    switch (pos) {
    case WordNetDatabase::PartOfSpeech::noun:
        return "noun";
    case WordNetDatabase::PartOfSpeech::verb:
        return "verb";
    case WordNetDatabase::PartOfSpeech::adjective:
        return "adj";
    case WordNetDatabase::PartOfSpeech::adverb:
        return "adv";
    }
    return "noun";
}

// Splits a line into its blank-separated fields.
QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        if (i > start) {
            out.append(line.sliced(start, i - start));
        }
    }
    return out;
}

QString stripSyntacticMarker(QString word)
{
    // Adjectives may carry "(a)", "(p)" or "(ip)" after the word.
    if (word.endsWith(QLatin1Char(')'))) {
        const qsizetype open = word.lastIndexOf(QLatin1Char('('));
        if (open > 0) {
            word.truncate(open);
        }
    }
    return word;
}
} // namespace

struct WordNetDatabase::Mapped
{
    QFile file;
    const char* data = nullptr;
    qint64 size = 0;

    bool open(const QString& path)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        size = file.size();
        if (size == 0) {
            return true;
        }
        data = reinterpret_cast<const char*>(file.map(0, size));
        return data != nullptr;
    }

    QByteArrayView view() const { return QByteArrayView(data, size); }
};

QString WordNetDatabase::partOfSpeechName(PartOfSpeech pos)
{
    switch (pos) {
    case PartOfSpeech::noun:
        return QStringLiteral("noun");
    case PartOfSpeech::verb:
        return QStringLiteral("verb");
    case PartOfSpeech::adjective:
        return QStringLiteral("adjective");
    case PartOfSpeech::adverb:
        return QStringLiteral("adverb");
    }
    return QString();
}

QString WordNetDatabase::systemDirectory()
{
    const QString configured = qEnvironmentVariable("WNSEARCHDIR");
    return configured.isEmpty() ? QStringLiteral("/usr/share/wordnet") : configured;
}

const WordNetDatabase& WordNetDatabase::system()
{
    static const WordNetDatabase database(systemDirectory());
    return database;
}

WordNetDatabase::WordNetDatabase(const QString& directory)
{
    bool ok = true;
    for (size_t i = 0; i < allParts.size(); ++i) {
        const QString suffix = QString::fromLatin1(fileSuffix(allParts[i]));
        m_index[i] = std::make_unique<Mapped>();
        m_data[i] = std::make_unique<Mapped>();
        m_exceptions[i] = std::make_unique<Mapped>();
        ok = m_index[i]->open(directory + QStringLiteral("/index.") + suffix) && ok;
        ok = m_data[i]->open(directory + QStringLiteral("/data.") + suffix) && ok;
        // An exception list may be missing; it only means no irregular forms.
        m_exceptions[i]->open(directory + QLatin1Char('/') + suffix + QStringLiteral(".exc"));
    }
    m_open = ok;
}

WordNetDatabase::~WordNetDatabase() = default;

QByteArray WordNetDatabase::lemmaKey(const QString& text)
{
    return text.trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('_')).toUtf8();
}

std::optional<QByteArrayView> WordNetDatabase::findLine(const Mapped& file, QByteArrayView key)
{
    // The files are sorted by their first field, byte by byte; licence lines
    // at the top begin with a blank, so they sort first.
    const char* data = file.data;
    qint64 lo = 0;
    qint64 hi = file.size;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        qint64 start = mid;
        while (start > lo && data[start - 1] != '\n') {
            --start;
        }
        qint64 end = start;
        qint64 keyEnd = -1;
        while (end < file.size && data[end] != '\n') {
            if (keyEnd < 0 && data[end] == ' ') {
                keyEnd = end;
            }
            ++end;
        }
        if (keyEnd < 0) {
            keyEnd = end;
        }
        const int cmp = QByteArrayView(data + start, keyEnd - start).compare(key);
        if (cmp == 0) {
            return QByteArrayView(data + start, end - start);
        }
        if (cmp < 0) {
            lo = end + 1;
        } else {
            hi = start;
        }
    }
    return std::nullopt;
}

std::optional<WordNetDatabase::IndexEntry> WordNetDatabase::parseIndexLine(QByteArrayView line)
{
    // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt offset...
    const QList<QByteArrayView> f = fields(line);
    if (f.size() < 6) {
        return std::nullopt;
    }
    bool ok = false;
    const int synsetCount = f[2].toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    const int pointerCount = f[3].toInt(&ok);
    if (!ok || 4 + pointerCount + 2 + synsetCount > f.size()) {
        return std::nullopt;
    }
    IndexEntry entry;
    entry.lemma = f[0].toByteArray();
    entry.taggedSenseCount = f[4 + pointerCount + 1].toInt();
    for (int i = 0; i < synsetCount; ++i) {
        const qint64 offset = f[4 + pointerCount + 2 + i].toLongLong(&ok);
        if (ok) {
            entry.synsetOffsets.append(offset);
        }
    }
    return entry;
}

std::optional<WordNetDatabase::IndexEntry> WordNetDatabase::lookup(QByteArrayView lemma, PartOfSpeech pos) const
{
    const Mapped& index = *m_index[size_t(pos)];
    if (!m_open || lemma.isEmpty() || !index.data) {
        return std::nullopt;
    }
    const std::optional<QByteArrayView> line = findLine(index, lemma);
    if (!line) {
        return std::nullopt;
    }
    return parseIndexLine(*line);
}

bool WordNetDatabase::contains(QByteArrayView lemma, PartOfSpeech pos) const
{
    const Mapped& index = *m_index[size_t(pos)];
    return m_open && !lemma.isEmpty() && index.data && findLine(index, lemma).has_value();
}

void WordNetDatabase::forEachEntry(PartOfSpeech pos, const std::function<void(const IndexEntry&)>& visit) const
{
    const Mapped& index = *m_index[size_t(pos)];
    if (!m_open || !index.data) {
        return;
    }
    const QByteArrayView all = index.view();
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0) {
            end = all.size();
        }
        const QByteArrayView line = all.sliced(start, end - start);
        if (!line.startsWith(' ')) {
            if (const std::optional<IndexEntry> entry = parseIndexLine(line)) {
                visit(*entry);
            }
        }
        start = end + 1;
    }
}

std::optional<WordNetDatabase::Synset> WordNetDatabase::synset(PartOfSpeech pos, qint64 offset) const
{
    const Mapped& data = *m_data[size_t(pos)];
    if (!m_open || !data.data || offset < 0 || offset >= data.size) {
        return std::nullopt;
    }
    const QByteArrayView all = data.view();
    qsizetype end = all.indexOf('\n', offset);
    if (end < 0) {
        end = all.size();
    }
    const QByteArrayView line = all.sliced(offset, end - offset);
    // offset lex_filenum ss_type w_cnt(hex) [word lex_id]... p_cnt ... | gloss
    const qsizetype bar = line.indexOf(QByteArrayView(" | "));
    const QList<QByteArrayView> f = fields(bar >= 0 ? line.first(bar) : line);
    if (f.size() < 4) {
        return std::nullopt;
    }
    bool ok = false;
    const int wordCount = f[3].toInt(&ok, 16);
    if (!ok || 4 + 2 * wordCount > f.size()) {
        return std::nullopt;
    }
    Synset synset;
    for (int i = 0; i < wordCount; ++i) {
        synset.words.append(stripSyntacticMarker(QString::fromUtf8(f[4 + 2 * i])));
    }
    if (bar >= 0) {
        synset.gloss = QString::fromUtf8(line.sliced(bar + 3)).trimmed();
    }
    return synset;
}

QList<QByteArray> WordNetDatabase::exceptionBases(QByteArrayView word, PartOfSpeech pos) const
{
    const Mapped& exceptions = *m_exceptions[size_t(pos)];
    QList<QByteArray> bases;
    if (!exceptions.data || word.isEmpty()) {
        return bases;
    }
    if (const std::optional<QByteArrayView> line = findLine(exceptions, word)) {
        const QList<QByteArrayView> f = fields(*line);
        for (qsizetype i = 1; i < f.size(); ++i) {
            bases.append(f[i].toByteArray());
        }
    }
    return bases;
}

WordNetDatabase::Gloss WordNetDatabase::splitGloss(const QString& gloss)
{
    // definition; "example one"; "example two" (examples may be followed by
    // an attribution after their closing quote).
    Gloss out;
    qsizetype firstQuote = gloss.indexOf(QLatin1Char('"'));
    const qsizetype separator = gloss.indexOf(QStringLiteral("; \""));
    if (separator >= 0) {
        out.definition = gloss.left(separator).trimmed();
        firstQuote = separator + 2;
    } else if (firstQuote == 0) {
        out.definition = QString();
    } else {
        out.definition = gloss.trimmed();
        return out;
    }
    qsizetype at = firstQuote;
    while (at >= 0 && at < gloss.size()) {
        const qsizetype close = gloss.indexOf(QLatin1Char('"'), at + 1);
        if (close < 0) {
            break;
        }
        const QString example = gloss.mid(at + 1, close - at - 1).trimmed();
        if (!example.isEmpty()) {
            out.examples.append(example);
        }
        at = gloss.indexOf(QLatin1Char('"'), close + 1);
    }
    if (out.definition.isEmpty() && !out.examples.isEmpty()) {
        out.definition = out.examples.takeFirst();
    }
    return out;
}
