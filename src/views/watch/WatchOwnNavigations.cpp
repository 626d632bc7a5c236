#include "views/watch/WatchOwnNavigations.h"

namespace {
// The page announces one navigation before the engine asks about it; a few
// more cover the page's scripts moving again in the same turn.
constexpr qsizetype maxAnnounced = 8;

QUrl comparable(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
}
} // namespace

void WatchOwnNavigations::asked(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid()) {
        return;
    }
    m_asked.append(comparable(parsed));
    while (m_asked.size() > maxAnnounced) {
        m_asked.removeFirst();
    }
}

bool WatchOwnNavigations::take(const QUrl& url)
{
    const bool announced = m_asked.contains(comparable(url));
    m_asked.clear();
    return announced;
}

void WatchOwnNavigations::turnEnded()
{
    m_asked.clear();
}
