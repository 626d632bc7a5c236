#include "utilities/TriggerMethod.h"

QList<TriggerMethod> TriggerMethods::allCases()
{
    return {TriggerMethod::autoSelect, TriggerMethod::shiftClick, TriggerMethod::optionClick,
            TriggerMethod::doubleOption};
}

QString TriggerMethods::storedValue(TriggerMethod method)
{
    switch (method) {
    case TriggerMethod::autoSelect:
        return QStringLiteral("autoSelect");
    case TriggerMethod::shiftClick:
        return QStringLiteral("shiftClick");
    case TriggerMethod::optionClick:
        return QStringLiteral("optionClick");
    case TriggerMethod::doubleOption:
        return QStringLiteral("doubleOption");
    }
    return {};
}

std::optional<TriggerMethod> TriggerMethods::fromStoredValue(const QString& value)
{
    for (TriggerMethod method : allCases()) {
        if (storedValue(method) == value) {
            return method;
        }
    }
    return std::nullopt;
}

QString TriggerMethods::displayName(TriggerMethod method)
{
    switch (method) {
    case TriggerMethod::autoSelect:
        return QStringLiteral("Auto on select");
    case TriggerMethod::shiftClick:
        return QStringLiteral("Shift + Click");
    case TriggerMethod::optionClick:
        return QStringLiteral("Alt + Click");
    case TriggerMethod::doubleOption:
        return QStringLiteral("Double-tap Alt");
    }
    return {};
}

QString TriggerMethods::detailText(TriggerMethod method)
{
    switch (method) {
    case TriggerMethod::autoSelect:
        return QStringLiteral("Select text and the definition appears automatically");
    case TriggerMethod::shiftClick:
        return QStringLiteral("Select text, then hold Shift and click to look it up");
    case TriggerMethod::optionClick:
        return QStringLiteral("Select text, then hold Alt and click to look it up");
    case TriggerMethod::doubleOption:
        return QStringLiteral("Select text, then quickly press Alt twice to look it up");
    }
    return {};
}
