#include "views/watch/WatchWebNavigator.h"

#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineView>

WatchWebNavigator::WatchWebNavigator(QObject* parent) : QObject(parent) {}

void WatchWebNavigator::attach(QWebEngineView* view)
{
    if (m_webView.data() == view) {
        return;
    }
    m_webView = view;
    refresh();
}

void WatchWebNavigator::refresh()
{
    QTimer::singleShot(0, this, &WatchWebNavigator::applyBackForwardFromWebView);
}

void WatchWebNavigator::goBack()
{
    if (m_webView) {
        m_webView->back();
    }
    scheduleRefreshAfterNavigation();
}

void WatchWebNavigator::goForward()
{
    if (m_webView) {
        m_webView->forward();
    }
    scheduleRefreshAfterNavigation();
}

void WatchWebNavigator::reload()
{
    if (m_webView) {
        m_webView->reload();
    }
    scheduleRefreshAfterNavigation();
}

void WatchWebNavigator::scheduleRefreshAfterNavigation()
{
    QTimer::singleShot(200, this, &WatchWebNavigator::applyBackForwardFromWebView);
}

void WatchWebNavigator::applyBackForwardFromWebView()
{
    const bool back = m_webView && m_webView->history()->canGoBack();
    const bool forward = m_webView && m_webView->history()->canGoForward();
    if (back != m_canGoBack) {
        m_canGoBack = back;
        emit canGoBackChanged(back);
    }
    if (forward != m_canGoForward) {
        m_canGoForward = forward;
        emit canGoForwardChanged(forward);
    }
}
