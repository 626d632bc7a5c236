/*
 * Keeps the Watch tab's word-card preferences in the shared settings. The full-screen switch is
 * cached in m_enabled at construction and written through on change, while the card centre is
 * never cached.
 */
#include "services/watch/WatchAutoPopupsStore.h"

#include "utilities/Settings.h"

WatchAutoPopupsStore::WatchAutoPopupsStore(QObject* parent)
    : QObject(parent), m_enabled(Settings::shared().value(SettingsKeys::watchAutoPopupsInFullscreen))
{
}

void WatchAutoPopupsStore::setEnabled(bool enabled)
{
    // An unchanged value writes nothing and emits no signal.
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    Settings::shared().setValue(SettingsKeys::watchAutoPopupsInFullscreen, enabled);
    emit enabledChanged(enabled);
}

QPointF WatchAutoPopupsStore::storedCardCentre() const
{
    const Settings& settings = Settings::shared();
    return {settings.value(SettingsKeys::watchAutoPopupNormCenterX),
            settings.value(SettingsKeys::watchAutoPopupNormCenterY)};
}

void WatchAutoPopupsStore::setStoredCardCentre(QPointF fractions)
{
    Settings& settings = Settings::shared();
    // Unlike setEnabled, this writes and signals even when the centre is unchanged.
    settings.setValue(SettingsKeys::watchAutoPopupNormCenterX, fractions.x());
    settings.setValue(SettingsKeys::watchAutoPopupNormCenterY, fractions.y());
    emit storedCardCentreChanged();
}
