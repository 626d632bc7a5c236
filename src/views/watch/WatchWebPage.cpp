#include "views/watch/WatchWebPage.h"

#include "utilities/WebAddress.h"

WatchWebPage::WatchWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool WatchWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isWebAddress(url)) {
        return false;
    }
    return !m_policy || m_policy(url, type, isMainFrame);
}
