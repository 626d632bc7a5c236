#include "UnicodeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace UnicodeText {

bool scalarLess(const QString& a, const QString& b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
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

} // namespace UnicodeText
