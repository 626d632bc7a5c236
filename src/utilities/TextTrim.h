#pragma once

#include <QString>
#include <QStringList>

// Trimming rules that differ from QString::trimmed(), which takes every kind
// of white space: some texts are trimmed of spaces and tabs only.
namespace TextTrim {
// Spaces and tabs removed from both ends; line breaks stay.
QString spacesAndTabs(const QString& text);
// Pieces between line-break characters (LF, VT, FF, CR, NEL, LS, PS); empty
// pieces are kept.
QStringList splitLines(const QString& text);
} // namespace TextTrim
