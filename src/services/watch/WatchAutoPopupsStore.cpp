#include "services/watch/WatchAutoPopupsStore.h"

#include "utilities/Settings.h"

WatchAutoPopupsStore::WatchAutoPopupsStore(QObject* parent)
    : QObject(parent), m_enabled(Settings::shared().boolValue(SettingsKeys::watchAutoPopupsInFullscreen))
{
}

void WatchAutoPopupsStore::setEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    Settings::shared().setValue(SettingsKeys::watchAutoPopupsInFullscreen, enabled);
    emit enabledChanged(enabled);
}
