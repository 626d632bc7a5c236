#include "views/watch/WatchUserInput.h"

#include "utilities/Clock.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWebEngineView>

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
        m_activation.noteInput(Clock::shared().monotonicMs());
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape && !key->isAutoRepeat()) {
            m_activation.noteInput(Clock::shared().monotonicMs());
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
