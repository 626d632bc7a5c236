#include "utilities/WordFileKey.h"

#include <QCryptographicHash>
#include <QList>

QString wordFileKey(const QString& word)
{
    const QString lowered = word.toLower();
    QString key;
    key.reserve(lowered.size());
    // By code point, so letters outside the basic plane stay whole.
    for (const uint code : lowered.toUcs4()) {
        const char32_t c = code;
        if (c == U' ' || c == U'_') {
            key += QLatin1Char('_');
        } else if (QChar::isLetterOrNumber(c)) {
            key += QString::fromUcs4(&c, 1);
        }
    }
    if (key.isEmpty() && !lowered.isEmpty()) {
        // A word of emoji or symbols keeps nothing; without a key of its own
        // every such word would share one file. "~" never appears in the
        // keys above, so a digest cannot meet a real word's key.
        return QLatin1Char('~') +
               QString::fromLatin1(QCryptographicHash::hash(lowered.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    return key;
}
