#pragma once

#include <QObject>
#include <QPointF>

// The Watch tab's automatic word cards as the user left them: whether they
// show in full screen, kept under "watchAutoPopupsInFullscreen" in the
// settings and published to the Watch tab and the preferences, and where the
// card rests after the user dragged it. Main thread only.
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

    // The card's resting centre as fractions of the video area, kept under
    // "watchAutoPopupNormCenterX" and "...Y"; negative while none is stored
    // (the default place). Read from the settings each time it is asked for.
    QPointF storedCardCentre() const;
    // Both fractions written, then storedCardCentreChanged.
    void setStoredCardCentre(QPointF fractions);

signals:
    // Emitted after the stored value was written.
    void enabledChanged(bool enabled);
    void storedCardCentreChanged();

private:
    bool m_enabled = true;
};
