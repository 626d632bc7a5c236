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
} // namespace UnicodeText
