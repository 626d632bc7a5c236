#include "utilities/WordFileKey.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>

namespace {
bool isAsciiLowerOrDigit(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

// Room for an extension within the usual 255-byte limit of a file name.
constexpr qsizetype maxEscapedBytes = 240;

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

QString asciiEscaped(const QString& lowered)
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
    if (key.size() > maxEscapedBytes) {
        const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
        key = key.left(maxEscapedBytes - digest.size() - 1) + '-' + digest;
    }
    return QString::fromLatin1(key);
}
} // namespace

QString wordFileKey(const QString& word, WordFileLayout layout)
{
    const QString lowered = word.toLower();
    switch (layout) {
    case WordFileLayout::lettersKept:
        return lettersKept(lowered);
    case WordFileLayout::asciiEscaped:
        return asciiEscaped(lowered);
    }
    return {};
}

bool wordFileAnswers(const QString& word, const std::optional<QString>& writtenFor)
{
    const QString lowered = word.toLower();
    if (writtenFor) {
        return writtenFor->toLower() == lowered;
    }
    return wordFileKey(word, WordFileLayout::lettersKept) == lowered;
}
