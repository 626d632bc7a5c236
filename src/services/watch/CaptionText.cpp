#include "services/watch/CaptionText.h"

namespace {
bool breaksLine(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool dropped(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// What ends a word where a line is split into words: U+0020 and the other
// spaces (the cleaned text holds no other white space).
bool isBlank(char32_t c)
{
    return QChar::isSpace(c);
}
} // namespace

QString CaptionText::cleaned(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Code points of the current word so far, and where it began in out.
    int wordLength = 0;
    qsizetype wordCut = -1;
    const auto append = [&](char32_t c) {
        if (isBlank(c)) {
            wordLength = 0;
            wordCut = -1;
            out.append(QChar::fromUcs4(c));
            return;
        }
        ++wordLength;
        if (wordLength == maxWordLength)
            wordCut = out.size(); // where the mark goes if the word runs on
        if (wordLength <= maxWordLength) {
            out.append(QChar::fromUcs4(c));
        } else if (wordLength == maxWordLength + 1) {
            out.truncate(wordCut);
            out.append(QChar(cutMark));
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, text.at(i + 1));
            ++i;
        } else if (unit.isSurrogate()) {
            continue;
        }
        if (breaksLine(c))
            append(U' ');
        else if (!dropped(c))
            append(c);
    }
    return out;
}
