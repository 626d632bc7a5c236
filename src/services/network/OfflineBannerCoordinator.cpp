/*
 * Holds the offline banner's visible flag and its message. show() may replace the message, and
 * unless a showing started less than throttleMs ago, it sets the flag and arms a single-shot timer
 * that calls dismiss() after autoDismissMs.
 */
#include "services/network/OfflineBannerCoordinator.h"

#include "utilities/Clock.h"


OfflineBannerCoordinator::OfflineBannerCoordinator(QObject* parent)
    : QObject(parent), m_message(QStringLiteral("No internet — dictionary lookups may not work."))
{
    m_dismissTimer.setSingleShot(true);
    m_dismissTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dismissTimer, &QTimer::timeout, this, &OfflineBannerCoordinator::dismiss);
}

void OfflineBannerCoordinator::show(const std::optional<QString>& message)
{
    if (message && *message != m_message) {
        m_message = *message;
        emit messageChanged(m_message);
    }
    const qint64 now = Clock::shared().monotonicMs();
    // Counted from the last real showing, not the last call: shown at 0 ms, a call at 30 000 ms is
    // dropped, and one at 60 000 ms shows again.
    if (m_lastShownMs && now - *m_lastShownMs < throttleMs) {
        return;
    }
    m_lastShownMs = now;
    setShowing(true);
    m_dismissTimer.start(autoDismissMs);
}

void OfflineBannerCoordinator::dismiss()
{
    m_dismissTimer.stop();
    setShowing(false);
}

void OfflineBannerCoordinator::reset()
{
    m_dismissTimer.stop();
    m_lastShownMs.reset();
    setShowing(false);
}

void OfflineBannerCoordinator::setShowing(bool showing)
{
    // Emits only on a real change, so a second dismiss emits nothing.
    if (m_isShowing == showing) {
        return;
    }
    m_isShowing = showing;
    emit isShowingChanged(showing);
}
