#include "views/watch/WatchWebPage.h"

#include <QUrl>

WatchWebPage::WatchWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool WatchWebPage::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

bool WatchWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isWebAddress(url)) {
        return false;
    }
    return !m_policy || m_policy(url, type, isMainFrame);
}
