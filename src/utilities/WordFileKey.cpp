#include "utilities/WordFileKey.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>

#include <algorithm>

namespace {
bool isAsciiLowerOrDigit(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

// The escaped layout's names were cut at this length from the start, and
// files on disk carry them: it stays, whatever room an ending leaves.
constexpr qsizetype maxEscapedBytes = 240;

// The 255 bytes a file name may have on the usual Linux file systems, less the
// 8 that CacheFolder::writeFile adds to it for its temporary copy
// (".<name>.XXXXXX").
constexpr qsizetype maxNameBytes = 255 - 8;

// A key past maxBytes keeps its start, cut between two characters, and ends in
// "-" and the SHA-256 of the whole: names that begin alike stay apart, and
// "-" is in no key short enough to be kept whole.
QByteArray shortened(const QByteArray& key, qsizetype maxBytes)
{
    if (key.size() <= maxBytes) {
        return key;
    }
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    qsizetype cut = maxBytes - digest.size() - 1;
    // Never inside the bytes of one UTF-8 character.
    while (cut > 0 && (uchar(key.at(cut)) & 0xC0) == 0x80) {
        --cut;
    }
    return key.left(cut) + '-' + digest;
}

QString lettersKept(const QString& lowered)
{
    QString key;
    key.reserve(lowered.size());
    // By code point, so letters outside the basic plane stay whole.
    for (const char32_t c : lowered.toUcs4()) {
        if (c == U' ' || c == U'_') {
            key += QLatin1Char('_');
        } else if (QChar::isLetterOrNumber(c)) {
            key += QString::fromUcs4(&c, 1);
        }
    }
    return key;
}

// The pronunciation cache's names were cut so, and files on disk carry them.
constexpr qsizetype maxShortEscapedBytes = 200;
constexpr qsizetype shortEscapedCut = 120;

QByteArray asciiEscapedByUnit(const QString& lowered)
{
    QByteArray key;
    key.reserve(lowered.size());
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        const char16_t u = lowered.at(i).unicode();
        if (isAsciiLowerOrDigit(u)) {
            key.append(char(u));
        } else if (u < 0x80) {
            key.append('_');
        } else {
            const qsizetype length = (QChar::isHighSurrogate(u) && i + 1 < lowered.size()) ? 2 : 1;
            key.append(lowered.mid(i, length).toUtf8().toPercentEncoding());
            i += length - 1;
        }
    }
    return key;
}

QByteArray asciiEscaped(const QString& lowered)
{
    QByteArray key;
    for (const char32_t c : lowered.toUcs4()) {
        if (isAsciiLowerOrDigit(c)) {
            key.append(char(c));
        } else if (c < 0x80) {
            key.append('_');
        } else {
            // Never a-z, 0-9 or "_", so these names cannot meet an ASCII word's.
            key.append(QString::fromUcs4(&c, 1).toUtf8().toPercentEncoding());
        }
    }
    return key;
}
} // namespace

QString wordFileKey(const QString& word, WordFileLayout layout, QStringView longestEnding)
{
    const QString lowered = word.toLower();
    const qsizetype room = maxNameBytes - longestEnding.toUtf8().size();
    switch (layout) {
    case WordFileLayout::lettersKept:
        return QString::fromUtf8(shortened(lettersKept(lowered).toUtf8(), room));
    case WordFileLayout::asciiEscaped:
        return QString::fromLatin1(shortened(asciiEscaped(lowered), std::min(room, maxEscapedBytes)));
    case WordFileLayout::asciiEscapedShort: {
        const QByteArray key = asciiEscapedByUnit(lowered);
        if (key.size() <= maxShortEscapedBytes) {
            return QString::fromLatin1(key);
        }
        const QByteArray digest =
            QCryptographicHash::hash(lowered.toUtf8(), QCryptographicHash::Sha256).toHex();
        return QString::fromLatin1(key.left(shortEscapedCut) + '-' + digest);
    }
    }
    return {};
}

bool wordFileAnswers(const QString& word, const std::optional<QString>& writtenFor)
{
    const QString lowered = word.toLower();
    if (writtenFor) {
        return writtenFor->toLower() == lowered;
    }
    return lettersKept(lowered) == lowered;
}
