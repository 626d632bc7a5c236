#include "utilities/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace UnicodeText {

bool scalarLess(const QString& a, const QString& b)
{
    // UTF-16 order equals scalar order except that surrogates (U+D800-DFFF,
    // standing for scalars above U+FFFF) sort below U+E000-FFFF; at the first
    // differing unit, lift surrogates above that range. No copies made.
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y) {
            continue;
        }
        auto rank = [](char16_t u) -> char32_t {
            if (u >= 0xE000) {
                return char32_t(u) - 0x800;
            }
            if (u >= 0xD800) {
                return char32_t(u) + 0x2000;
            }
            return u;
        };
        return rank(x) < rank(y);
    }
    return a.size() < b.size();
}

void sortByScalars(QStringList& list)
{
    std::stable_sort(list.begin(), list.end(), scalarLess);
}

QString leftCharacters(const QString& text, int count, bool* wasCut)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    int taken = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            break;
        }
        end = next;
        ++taken;
    }
    const bool cut = end < text.size();
    if (wasCut) {
        *wasCut = cut;
    }
    return cut ? text.left(end) : text;
}

QString withoutAccents(const QString& text)
{
    // Plain ASCII, most words, has nothing to take off: no copy made.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        return text;
    }
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (QChar::category(c) != QChar::Mark_NonSpacing) {
            kept += QString::fromUcs4(&c, 1);
        }
    }
    return kept.normalized(QString::NormalizationForm_C);
}

} // namespace UnicodeText
