#include "FrameLog.h"

#include <QSocketNotifier>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

FrameLog::FrameLog() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display) {
        return;
    }
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { drain(); });
}

FrameLog::~FrameLog()
{
    delete m_notifier;
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

QByteArray FrameLog::classOf(unsigned long window)
{
    XClassHint hint{};
    if (!m_display || !XGetClassHint(m_display, Window(window), &hint)) {
        return {};
    }
    const QByteArray found = hint.res_class ? QByteArray(hint.res_class) : QByteArray(hint.res_name);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return found;
}

void FrameLog::note(TopLevel& topLevel)
{
    if (topLevel.mapped && (topLevel.shown.isEmpty() || topLevel.shown.last().second != topLevel.rect)) {
        topLevel.shown << qMakePair(++m_noted, topLevel.rect);
    }
}

void FrameLog::drain()
{
    if (!m_display) {
        return;
    }
    const Window root = DefaultRootWindow(m_display);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        switch (event.type) {
        case CreateNotify: {
            const XCreateWindowEvent& e = event.xcreatewindow;
            TopLevel& topLevel = m_topLevels[e.window];
            topLevel.rect = QRect(e.x, e.y, e.width + 2 * e.border_width, e.height + 2 * e.border_width);
            // Unframed windows answer for themselves; a frame takes its
            // client's class when the client moves in.
            topLevel.windowClass = classOf(e.window);
            topLevel.overrideRedirect = e.override_redirect;
            break;
        }
        case ReparentNotify: {
            const XReparentEvent& e = event.xreparent;
            // The manager may put it in a window inside its frame.
            Window frame = e.parent;
            while (frame != root && frame != None && !m_topLevels.contains(frame)) {
                Window parent = None;
                Window top = None;
                Window* children = nullptr;
                unsigned int count = 0;
                if (!XQueryTree(m_display, frame, &top, &parent, &children, &count)) {
                    parent = None;
                }
                if (children) {
                    XFree(children);
                }
                frame = parent;
            }
            if (frame != root && frame != None) {
                m_topLevels[frame].windowClass = classOf(e.window);
            }
            break;
        }
        case ConfigureNotify: {
            const XConfigureEvent& e = event.xconfigure;
            if (e.event != root || !m_topLevels.contains(e.window)) {
                break;
            }
            TopLevel& topLevel = m_topLevels[e.window];
            topLevel.rect = QRect(e.x, e.y, e.width + 2 * e.border_width, e.height + 2 * e.border_width);
            note(topLevel);
            break;
        }
        case MapNotify:
            if (event.xmap.event == root && m_topLevels.contains(event.xmap.window)) {
                TopLevel& topLevel = m_topLevels[event.xmap.window];
                if (topLevel.windowClass.isEmpty()) {
                    topLevel.windowClass = classOf(event.xmap.window);
                }
                topLevel.mapped = true;
                note(topLevel);
            }
            break;
        case UnmapNotify:
            if (event.xunmap.event == root && m_topLevels.contains(event.xunmap.window)) {
                m_topLevels[event.xunmap.window].mapped = false;
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.event == root && m_topLevels.contains(event.xdestroywindow.window)) {
                m_gone << m_topLevels.take(event.xdestroywindow.window);
            }
            break;
        default:
            break;
        }
    }
}

QList<QRect> FrameLog::shownFrames(const QByteArray& windowClass)
{
    drain();
    // Several windows of the class may have been on screen (a card and the
    // one that replaced it): their frames in the order the server told them.
    QList<QPair<quint64, QRect>> noted;
    auto collect = [&](const TopLevel& topLevel) {
        if (topLevel.windowClass == windowClass && !topLevel.overrideRedirect) {
            noted << topLevel.shown;
        }
    };
    for (const TopLevel& topLevel : std::as_const(m_gone)) {
        collect(topLevel);
    }
    for (const TopLevel& topLevel : std::as_const(m_topLevels)) {
        collect(topLevel);
    }
    std::sort(noted.begin(), noted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QRect> frames;
    for (const auto& [order, rect] : std::as_const(noted)) {
        frames << rect;
    }
    return frames;
}
