/*
 * Turns the six CEFR levels into their stored lower-case texts and back, and into a rank counted
 * from 1. fromRawValue finds a level by comparing the text with each case's rawValue in turn.
 */
#include "models/CEFRLevel.h"

namespace CEFRLevels {

const QList<CEFRLevel>& allCases()
{
    static const QList<CEFRLevel> cases{CEFRLevel::a1, CEFRLevel::a2, CEFRLevel::b1,
                                        CEFRLevel::b2, CEFRLevel::c1, CEFRLevel::c2};
    return cases;
}

QString rawValue(CEFRLevel level)
{
    switch (level) {
    case CEFRLevel::a1:
        return QStringLiteral("a1");
    case CEFRLevel::a2:
        return QStringLiteral("a2");
    case CEFRLevel::b1:
        return QStringLiteral("b1");
    case CEFRLevel::b2:
        return QStringLiteral("b2");
    case CEFRLevel::c1:
        return QStringLiteral("c1");
    case CEFRLevel::c2:
        return QStringLiteral("c2");
    }
    // Only a value outside the six enumerators gets here, and it reads as b1.
    return QStringLiteral("b1");
}

std::optional<CEFRLevel> fromRawValue(const QString& value)
{
    for (const CEFRLevel level : allCases()) {
        if (rawValue(level) == value) {
            return level;
        }
    }
    return std::nullopt;
}

int ordinal(CEFRLevel level)
{
    // Relies on the enumerators running from 0 to 5 in scale order: b2 is 3, so it gives 4.
    return int(level) + 1;
}

} // namespace CEFRLevels
