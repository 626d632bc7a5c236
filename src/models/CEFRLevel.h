#pragma once

#include <QList>
#include <QString>

#include <optional>

// The learner's English level on the six-step scale. The stored value is the
// lower-case raw text ("a1" .. "c2"), which never changes; the order is the
// scale's and the order the preferences list the levels in.
enum class CEFRLevel
{
    a1,
    a2,
    b1,
    b2,
    c1,
    c2
};

namespace CEFRLevels {
const QList<CEFRLevel>& allCases();
QString rawValue(CEFRLevel level);
// Exactly one of the six lower-case raw values; "B1", "b3" or "" give nothing.
std::optional<CEFRLevel> fromRawValue(const QString& value);
// Position on the scale counted from 1: A1 is 1, C2 is 6. Word levels run
// from 1 to 5, so a C2 learner finds no word worth learning.
int ordinal(CEFRLevel level);
} // namespace CEFRLevels
