#include "platform/x11/X11GlobalInputMonitor.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QSet>
#include <QWindow>

// Xlib after Qt: its macros (Bool, Status, None) break Qt headers.
#include "platform/x11/X11InjectedEvents.h"
#include "platform/x11/X11InputTranslator.h"
#include "platform/x11/X11Support.h"
#include "utilities/Log.h"
#include <X11/XKBlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

struct X11RecordedEvent
{
    static void onRecorded(XPointer closure, XRecordInterceptData* data)
    {
        auto* monitor = reinterpret_cast<X11GlobalInputMonitor*>(closure);
        if (data->category == XRecordStartOfData) {
            monitor->m_started.release();
        } else if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
            const auto* raw = reinterpret_cast<const xEvent*>(data->data);
            monitor->handleRecorded(
                raw->u.u.type & 0x7f, raw->u.u.detail, quint32(raw->u.keyButtonPointer.time),
                QPoint(raw->u.keyButtonPointer.rootX, raw->u.keyButtonPointer.rootY));
        }
        XRecordFreeData(data);
    }
};

X11GlobalInputMonitor::X11GlobalInputMonitor(QObject* parent) : GlobalInputMonitor(parent)
{
    qRegisterMetaType<InputEvent>();
}

X11GlobalInputMonitor::~X11GlobalInputMonitor()
{
    stopSource();
}

bool X11GlobalInputMonitor::isAvailable()
{
    Display* display = X11::threadDisplay();
    int major = 0;
    int minor = 0;
    return !X11::broken(display) && XRecordQueryVersion(display, &major, &minor) && !X11::broken(display);
}

bool X11GlobalInputMonitor::startSource()
{
    if (m_context) {
        return true;
    }
    m_control = X11::openDisplay();
    m_data = m_control ? X11::openDisplay() : nullptr;
    int major = 0;
    int minor = 0;
    if (!m_data || !XRecordQueryVersion(m_control, &major, &minor)) {
        Log::line(QStringLiteral("GlobalInputMonitor: ❌ This display cannot record input (no RECORD extension)"));
        stopSource();
        return false;
    }

    // The key map as it is now; a keyboard layout switch while we run keeps
    // the modifier keys where they were, which is all the gestures need.
    std::array<quint32, 256> keysyms{};
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(m_control, &minCode, &maxCode);
    for (int code = minCode; code <= maxCode && code < 256 && !X11::broken(m_control); ++code) {
        keysyms[code] = quint32(XkbKeycodeToKeysym(m_control, KeyCode(code), 0, 0));
    }
    m_translator = std::make_unique<X11InputTranslator>(keysyms);
    char keymap[32] = {};
    if (!X11::broken(m_control)) {
        XQueryKeymap(m_control, keymap);
    }
    if (X11::broken(m_control)) {
        stopSource();
        return false;
    }
    std::array<bool, 256> held{};
    for (int code = 0; code < 256; ++code) {
        held[code] = keymap[code / 8] & (1 << (code % 8));
    }
    m_translator->setHeldKeys(held);

    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!X11::broken(m_control)) {
        XSync(m_control, False);
    }
    if (!m_context || X11::broken(m_control)) {
        Log::line(QStringLiteral("GlobalInputMonitor: ❌ Could not create the recording context"));
        stopSource();
        return false;
    }
    m_thread = std::thread([this] {
        // Blocks, calling onRecorded, until the context is disabled.
        XRecordEnableContext(m_data, m_context, &X11RecordedEvent::onRecorded, reinterpret_cast<XPointer>(this));
    });
    // Events made before the context is enabled are never recorded; a gesture
    // chosen a moment ago should already count.
    if (!m_started.tryAcquire(1, 2000)) {
        Log::line(QStringLiteral("GlobalInputMonitor: ⚠️ Recording did not confirm its start"));
    }
    return true;
}

void X11GlobalInputMonitor::stopSource()
{
    // The recording thread ends by itself once the server has gone.
    if (m_context && !X11::broken(m_control)) {
        XRecordDisableContext(m_control, m_context);
        if (!X11::broken(m_control)) {
            XSync(m_control, False);
        }
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_context && !X11::broken(m_control)) {
        XRecordFreeContext(m_control, m_context);
        if (!X11::broken(m_control)) {
            XSync(m_control, False);
        }
    }
    m_context = 0;
    X11::closeDisplay(m_data);
    m_data = nullptr;
    X11::closeDisplay(m_control);
    m_control = nullptr;
}

void X11GlobalInputMonitor::handleRecorded(int type, int detail, quint32 timeMs, QPoint root)
{
    X11InputTranslator::RawType rawType;
    switch (type) {
    case KeyPress:
        rawType = X11InputTranslator::RawType::keyPress;
        break;
    case KeyRelease:
        rawType = X11InputTranslator::RawType::keyRelease;
        break;
    case ButtonPress:
        rawType = X11InputTranslator::RawType::buttonPress;
        break;
    case ButtonRelease:
        rawType = X11InputTranslator::RawType::buttonRelease;
        break;
    default:
        return;
    }
    const bool isKey = type == KeyPress || type == KeyRelease;
    const bool injected = isKey && X11InjectedEvents::shared().consume(detail, type == KeyPress);
    // Our own injected keys still move the translator's modifier record, so
    // the flags stay true to what the server believes is held.
    auto event = m_translator->translate(rawType, detail, timeMs, root);
    if (!event || injected) {
        return;
    }
    QMetaObject::invokeMethod(this, [this, e = *event] { deliver(e); }, Qt::QueuedConnection);
}

bool X11GlobalInputMonitor::keyboardFocusIsOurs() const
{
    // Without a window of ours on screen the focus cannot be ours; this spares
    // the server a round trip for every key typed elsewhere.
    QSet<WId> ours;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && window->isVisible()) {
            ours.insert(window->winId());
        }
    }
    Display* display = X11::threadDisplay();
    if (ours.isEmpty() || X11::broken(display)) {
        return false;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (X11::broken(display)) {
        return false;
    }
    // The focus may sit on a child of a top-level window; walk up to the root.
    for (int depth = 0; depth < 16 && focus != None && focus != PointerRoot; ++depth) {
        if (ours.contains(WId(focus))) {
            return true;
        }
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count) || X11::broken(display)) {
            return false;
        }
        if (children) {
            XFree(children);
        }
        if (parent == root) {
            return false;
        }
        focus = parent;
    }
    return false;
}
