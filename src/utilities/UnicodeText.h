#pragma once

#include <QString>
#include <QStringList>

// Text rules that count in Unicode terms rather than UTF-16 code units.
namespace UnicodeText {
// Ascending order of Unicode scalar values (UTF-16 order differs above U+FFFF).
bool scalarLess(const QString& a, const QString& b);
void sortByScalars(QStringList& list);
// The first `count` user-perceived characters; `wasCut` tells whether any were left out.
QString leftCharacters(const QString& text, int count, bool* wasCut = nullptr);
// The text with its accents taken off: canonically decomposed, the
// non-spacing combining marks dropped, then composed again ("Naïve": "Naive",
// "café": "cafe"). Letters without a decomposition ("ø", "ß") stay.
QString withoutAccents(const QString& text);
} // namespace UnicodeText
