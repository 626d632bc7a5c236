/*
 * Keeps the offline banner window in step with the coordinator's showing flag. Each change, and
 * one check of the current value, arrives through a queued call, so the window reacts one
 * event-loop turn later. The window is made at the first showing and after that is only hidden.
 */
#include "app/OfflineBannerWindow.h"

#include "services/network/OfflineBannerCoordinator.h"
#include "views/mainwindow/OfflineBannerView.h"

#include <QGuiApplication>
#include <QScreen>

OfflineBannerWindow::OfflineBannerWindow(OfflineBannerCoordinator& coordinator, QObject* parent)
    : QObject(parent), m_coordinator(coordinator)
{
    connect(&coordinator, &OfflineBannerCoordinator::isShowingChanged, this,
            [this](bool showing) { showing ? showWindow() : hideWindow(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this] { m_coordinator.isShowing() ? showWindow() : hideWindow(); }, Qt::QueuedConnection);
}

OfflineBannerWindow::~OfflineBannerWindow()
{
    delete m_window;
}

void OfflineBannerWindow::showWindow()
{
    if (!m_window) {
        m_window = OfflineBannerView::makeWindow();
    }
    // The text is fixed when the banner is shown; the next showing takes the latest message.
    OfflineBannerCoordinator* coordinator = &m_coordinator;
    // The dismiss callback captures the coordinator's address, not this object, so it stays valid
    // for as long as the coordinator does.
    OfflineBannerView* view = OfflineBannerView::setContent(m_window, m_coordinator.message(),
                                                            [coordinator] { coordinator->dismiss(); });
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = screen->availableGeometry();
        // Centres the window on the available area: with left 0, width 1920 and a 400-wide window,
        // x is 0 + 960 - 200 = 760.
        m_window->move(frame.left() + frame.width() / 2 - OfflineBannerView::windowSize.width() / 2,
                       frame.top() + OfflineBannerView::topMargin);
    }
    m_window->show();
    m_window->raise();
    view->tellReader();
}

void OfflineBannerWindow::hideWindow()
{
    if (m_window) {
        m_window->hide();
    }
}
