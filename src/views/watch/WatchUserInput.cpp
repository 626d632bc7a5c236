#include "views/watch/WatchUserInput.h"

#include "utilities/Clock.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
// The page the main frame shows: its last committed entry, not a load still on its way.
QString hostShown(QWebEngineView* view)
{
    const QWebEnginePage* page = view->page();
    return page ? page->history()->currentItem().url().host().toLower() : QString();
}
} // namespace

WatchUserInput::WatchUserInput(QWebEngineView* view) : QObject(view), m_view(view)
{
    // The engine puts its input widget into the view, and a new one after
    // its page's process was replaced.
    view->installEventFilter(this);
    for (QObject* child : view->children()) {
        watch(child);
    }
}

void WatchUserInput::watch(QObject* child)
{
    if (child && child->isWidgetType() && child != this) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

bool WatchUserInput::consume()
{
    return m_activation.consume(Clock::shared().monotonicMs());
}

bool WatchUserInput::isActive() const
{
    return m_activation.isActive(Clock::shared().monotonicMs());
}

bool WatchUserInput::isActiveFor(const QUrl& shownPage) const
{
    return isActive() && !m_inputHost.isEmpty() && shownPage.host().toLower() == m_inputHost;
}

void WatchUserInput::noteInput()
{
    m_inputHost = hostShown(m_view);
    m_activation.noteInput(Clock::shared().monotonicMs());
}

bool WatchUserInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view) {
            watch(static_cast<QChildEvent*>(event)->child());
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        noteInput();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape && !key->isAutoRepeat()) {
            noteInput();
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
