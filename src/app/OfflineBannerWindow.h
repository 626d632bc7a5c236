#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class OfflineBannerCoordinator;

// Puts the offline banner on screen while the coordinator says it shows: a
// small window at the top centre of the primary screen, one turn after the
// flag changes (the current value first, once the event loop runs).
class OfflineBannerWindow : public QObject
{
    Q_OBJECT

public:
    // The coordinator (the app's, AppServices) outlives this object.
    explicit OfflineBannerWindow(OfflineBannerCoordinator& coordinator, QObject* parent = nullptr);
    ~OfflineBannerWindow() override;

    // Made at the first showing, then kept and only hidden.
    QWidget* window() const { return m_window; }

private:
    void showWindow();
    void hideWindow();

    OfflineBannerCoordinator& m_coordinator;
    QPointer<QWidget> m_window;
};
