#include "services/watch/CaptionText.h"

#include <QStringView>

#include <optional>
#include <utility>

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

// A character XML lets a document hold, so one a reference may name.
bool xmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The character the reference at the start of text stands for, and the
// reference's length; nothing when text starts with no reference XML reads.
std::optional<std::pair<char32_t, qsizetype>> referenceAt(QStringView text)
{
    static constexpr std::pair<QStringView, char32_t> named[] = {
        {u"&amp;", U'&'}, {u"&lt;", U'<'}, {u"&gt;", U'>'}, {u"&quot;", U'"'}, {u"&apos;", U'\''},
    };
    for (const auto& [name, c] : named) {
        if (text.startsWith(name))
            return std::make_pair(c, name.size());
    }
    if (!text.startsWith(u"&#"))
        return std::nullopt;
    qsizetype i = 2;
    const int base = i < text.size() && text.at(i) == u'x' ? 16 : 10;
    if (base == 16)
        ++i;
    const qsizetype firstDigit = i;
    char32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            break;
        // Leading zeros are allowed; anything past the last code point is no character.
        value = value * char32_t(base) + char32_t(digit);
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    if (i == firstDigit || i >= text.size() || text.at(i) != u';' || !xmlCharacter(value))
        return std::nullopt;
    return std::make_pair(value, i + 1);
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

QString CaptionText::decodedReferences(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const std::optional<std::pair<char32_t, qsizetype>> reference =
            text.at(i) == u'&' ? referenceAt(QStringView(text).mid(i)) : std::nullopt;
        if (!reference) {
            out.append(text.at(i));
            ++i;
            continue;
        }
        auto [c, length] = *reference;
        if (c == U'&') {
            const QStringView after = QStringView(text).mid(i + length);
            if (after.startsWith(u"#39;")) {
                c = U'\'';
                length += 4;
            } else if (after.startsWith(u"quot;")) {
                c = U'"';
                length += 5;
            }
        }
        out.append(QChar::fromUcs4(c));
        i += length;
    }
    return out;
}
