#pragma once

#include <QObject>

// Whether the Watch tab shows its automatic word cards in full screen, kept
// under "watchAutoPopupsInFullscreen" in the settings and published to the
// Watch tab and the preferences. Main thread only.
class WatchAutoPopupsStore : public QObject
{
    Q_OBJECT

public:
    // Reads the setting once (on when nothing is stored). The app makes one
    // (AppServices); tests make their own to start from given settings.
    explicit WatchAutoPopupsStore(QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    // Saved at once when the value changes.
    void setEnabled(bool enabled);

signals:
    // Emitted after the stored value was written.
    void enabledChanged(bool enabled);

private:
    bool m_enabled = true;
};
