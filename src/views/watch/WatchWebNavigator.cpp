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

bool WatchWebNavigator::goBack()
{
    bool moved = false;
    if (m_webView) {
        // The engine makes the entry it sets off for current at once. It says
        // it can go back and yet skips entries a script left without the
        // user's action; with only such entries behind, Back stays put.
        QWebEngineHistory* history = m_webView->history();
        const int before = history->currentItemIndex();
        m_webView->back();
        moved = history->currentItemIndex() != before;
        // The engine does not say so beforehand; once found out, Back stays
        // off here until the history moves.
        if (!moved) {
            m_deadBack = place();
        }
    }
    scheduleRefreshAfterNavigation();
    return moved;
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
    const bool back = m_webView && m_webView->history()->canGoBack() && !backLeadsNowhere();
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

WatchWebNavigator::HistoryPlace WatchWebNavigator::place() const
{
    QWebEngineHistory* history = m_webView->history();
    return {m_webView.data(), history->currentItemIndex(), history->count(), history->currentItem().url()};
}

bool WatchWebNavigator::backLeadsNowhere() const
{
    return m_deadBack && m_webView && *m_deadBack == place();
}
