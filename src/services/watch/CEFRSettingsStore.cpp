/*
 * Loads the stored level once at construction, then keeps memory, listeners and settings in step
 * on each assignment.
 */
#include "services/watch/CEFRSettingsStore.h"

#include "utilities/Settings.h"

CEFRSettingsStore::CEFRSettingsStore(QObject* parent) : QObject(parent)
{
    // Settings has a default for the key; only a stored text counts here.
    Settings& settings = Settings::shared();
    if (settings.contains(SettingsKeys::cefrUserLevelRaw)) {
        // An unrecognized stored text falls back to B1 without being rewritten.
        m_userLevel = CEFRLevels::fromRawValue(settings.value(SettingsKeys::cefrUserLevelRaw)).value_or(CEFRLevel::b1);
    }
}

void CEFRSettingsStore::setUserLevel(CEFRLevel level)
{
    const bool changed = level != m_userLevel;
    m_userLevel = level;
    if (changed) {
        emit userLevelChanged(level);
    }
    // Written even when the level is unchanged, and only after the signal.
    Settings::shared().setValue(SettingsKeys::cefrUserLevelRaw, CEFRLevels::rawValue(level));
}
