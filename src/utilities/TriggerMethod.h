#pragma once

#include <QList>
#include <QString>

#include <optional>

// The lookup gesture the user chose; stored under "triggerMethod".
enum class TriggerMethod
{
    autoSelect,
    shiftClick,
    optionClick,
    doubleOption,
};

namespace TriggerMethods {
// In the order the preferences and the welcome flow list them.
QList<TriggerMethod> allCases();
QString storedValue(TriggerMethod method);
// Exactly the four stored values, case-sensitive.
std::optional<TriggerMethod> fromStoredValue(const QString& value);
QString displayName(TriggerMethod method);
QString detailText(TriggerMethod method);
} // namespace TriggerMethods
