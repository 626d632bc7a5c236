/*
 * Runs one caption fetch at a time and a settle wait for the player's address. Each fetch belongs
 * to an owner object of its own and carries the generation it started in. Deleting the owner
 * cancels the fetch, and abandon() bumps the generation so late answers are dropped.
 * startOnceStill() restarts a single-shot timer, and the timer re-arms itself until the shared
 * Clock shows the address still for the whole wait.
 */
#include "views/watch/WatchCaptionDownload.h"

#include "utilities/Clock.h"

#include <algorithm>

WatchCaptionDownload::WatchCaptionDownload(CaptionSource* source, QObject* parent)
    : QObject(parent), m_source(source)
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &WatchCaptionDownload::stillTimerFired);
}

std::optional<QString> WatchCaptionDownload::videoID(const QString& text) const
{
    return m_source ? m_source->videoID(text) : std::nullopt;
}

void WatchCaptionDownload::start(const QString& videoID, Kind kind)
{
    m_settle.stop();
    cancel();
    if (!m_source)
        return;
    QPointer<WatchCaptionDownload> self(this);
    const quint64 generation = m_generation;
    auto* owner = new QObject(this);
    m_download = owner;
    // The callback holds a QPointer because the answer can come after this object is gone. It
    // holds the owner to learn whether it is still the download under way before clearing it.
    m_source->fetch(videoID, owner, [self, generation, videoID, kind, owner](const CaptionFetchResult& result) {
        if (!self)
            return;
        if (self->m_download == owner) {
            self->m_download = nullptr;
            // Its transfer may still be unwinding from this answer.
            owner->deleteLater();
        }
        if (generation == self->m_generation)
            emit self->answered(videoID, kind, result);
    });
}

void WatchCaptionDownload::abandon()
{
    ++m_generation;
    m_settle.stop();
    cancel();
}

void WatchCaptionDownload::startOnceStill()
{
    m_addressMovedAtMs = Clock::shared().monotonicMs();
    m_settle.start(int(addressSettleMs));
}

void WatchCaptionDownload::stillTimerFired()
{
    const qint64 still = Clock::shared().monotonicMs() - m_addressMovedAtMs;
    if (still < addressSettleMs) {
        // If the Clock reads 300 ms since the last move when the timer fires, the timer is
        // re-armed for 100. The clamp keeps any re-arm between 1 and 400.
        m_settle.start(int(std::clamp<qint64>(addressSettleMs - still, 1, addressSettleMs)));
        return;
    }
    emit addressSettled();
}

void WatchCaptionDownload::cancel()
{
    delete m_download.data();
}
