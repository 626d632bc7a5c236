#include "utilities/WordFileKey.h"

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
    return key;
}

bool wordFileAnswers(const QString& word, const std::optional<QString>& writtenFor)
{
    const QString lowered = word.toLower();
    if (writtenFor) {
        return writtenFor->toLower() == lowered;
    }
    return wordFileKey(word) == lowered;
}
