// Qt before the header's Xlib: its macros (Bool, Status, None) break Qt headers.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include "platform/x11/X11Support.h"

// Xlib after Qt: its macros (Bool, Status, None) break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace X11 {

namespace {
thread_local unsigned long threadErrors = 0;

int recordError(Display*, XErrorEvent*)
{
    ++threadErrors;
    return 0;
}

struct ThreadConnection
{
    Display* display = nullptr;
    bool tried = false;
    ~ThreadConnection()
    {
        closeDisplay(display);
    }
};

thread_local ThreadConnection threadConnection;

// Written once by whichever thread first sees a connection break, read by a
// notifier on the main thread. Plain values only: the thread that writes may
// be running while the process already ends, after every static object with
// a destructor is gone.
std::atomic<int> lossFd{-1};
std::atomic<bool> lossReported{false};

// The display check's connection, kept until the toolkit has connected.
Display* heldDisplay = nullptr;

// Xlib's default handler prints and exits the process from the calling
// thread; this one only returns, so the exit handler below runs.
int ignoreIOError(Display*)
{
    return 0;
}

// Returning from here leaves the process running; the connection stays
// broken and its calls fail.
void reportConnectionLoss(Display*, void*)
{
    if (lossReported.exchange(true)) {
        return;
    }
    const int fd = lossFd.load();
    if (fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
}

// Whether the report has run (on the main thread).
std::atomic<bool> lossHandled{false};
std::function<void(DisplayLoss)>* toolkitLossReport = nullptr;
QtMessageHandler toolkitMessageHandler = nullptr;

// How long a thread that met Qt's broken display waits for the main thread
// to end the process, its last work included, before it ends it itself.
constexpr int mainThreadEndLimitMs = 10000;

bool onMainThread()
{
    return qGuiApp && QThread::currentThread() == qGuiApp->thread();
}

// The report, once, where it may run: on the main thread, whatever the main
// thread was doing (the process ends before it goes on). Another thread
// hands it to the main thread's notifier instead.
void reportToolkitLoss()
{
    if (!onMainThread()) {
        const int fd = lossFd.load();
        if (fd >= 0 && !lossReported.exchange(true)) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
        }
        return;
    }
    lossReported.store(true);
    if (!lossHandled.exchange(true) && toolkitLossReport && *toolkitLossReport) {
        (*toolkitLossReport)(DisplayLoss::toolkitEnding);
    }
}

// Qt's own display breaks inside a call of Qt's (a window made, its title
// set) that goes on with further requests, which crash in Xlib once the
// connection is gone: returning is not safe here. On the main thread the
// report ends the process; on another, this thread waits (never returning
// into Xlib) while the main thread does its last work and ends it. Only a
// report that never comes, or one that returns, leaves the end to this.
void endWithToolkitConnection(Display*, void*)
{
    const bool mainThread = onMainThread();
    reportToolkitLoss();
    if (!mainThread) {
        QThread::msleep(mainThreadEndLimitMs);
    }
    std::fflush(nullptr);
    ::_exit(EXIT_FAILURE);
}

// Qt's event reader sees the connection break before any Xlib call does, and
// Qt then ends the process from its event handling on the main thread, with
// this warning just before: the last moment for the report.
void noticeToolkitEnding(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (toolkitMessageHandler) {
        toolkitMessageHandler(type, context, message);
    }
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
        reportToolkitLoss();
    }
}

// Qt's own connection, and who watches it, while the app runs; none once
// that owner has gone (the app ended in order).
std::atomic<xcb_connection_t*> toolkitConnection{nullptr};
std::atomic<const QObject*> toolkitWatcher{nullptr};

// Qt ends the process with exit() once its event handling finds its
// connection broken. The warning it prints first may reach no handler (the
// user's logging rules drop it before any does), so the connection itself
// tells, as exit() ends the main thread's thread_local objects: still inside
// Qt's call, and before any object of static storage goes (exit() ends those
// only after them), so the app's objects and the ones they made on first use
// (the clock, Qt's own) are all still there for the report, which ends the
// process its own way.
struct ToolkitExitWatch
{
    bool armed = false;
    ~ToolkitExitWatch()
    {
        xcb_connection_t* connection = toolkitConnection.load();
        if (armed && connection && onMainThread() && xcb_connection_has_error(connection)) {
            reportToolkitLoss();
        }
    }
};
thread_local ToolkitExitWatch toolkitExitWatch;

void watchConnection(Display* display)
{
    if (display) {
        XSetIOErrorExitHandler(display, reportConnectionLoss, nullptr);
    }
}

// Waits until an event matching the predicate arrives or the deadline passes.
template <typename Predicate>
bool waitForEvent(Display* display, XEvent* event, const QElapsedTimer& clock, int timeoutMs, Predicate matches)
{
    for (;;) {
        if (broken(display)) {
            return false;
        }
        while (XPending(display) > 0) {
            XNextEvent(display, event);
            if (matches(*event)) {
                return true;
            }
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            return false;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(left));
    }
}

// The window's parent, or None when that is the root (or the window is gone).
Window parentBelowRoot(Display* display, Window window)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) {
        return None;
    }
    if (children) {
        XFree(children);
    }
    return parent == root ? None : parent;
}

std::optional<QByteArray> propertyBytes(Display* display, Window window, Atom property, Atom* type, int* format,
                                        unsigned long* count)
{
    unsigned char* raw = nullptr;
    unsigned long after = 0;
    if (XGetWindowProperty(display, window, property, 0, 0x1fffffff, True, AnyPropertyType, type, format, count,
                           &after, &raw) != Success ||
        broken(display)) {
        return std::nullopt;
    }
    const int unit = *format == 32 ? int(sizeof(long)) : *format / 8;
    QByteArray bytes(reinterpret_cast<const char*>(raw), raw ? qsizetype(*count) * unit : 0);
    if (raw) {
        XFree(raw);
    }
    return bytes;
}
} // namespace

Display* openDisplay()
{
    static std::once_flag handlerOnce;
    std::call_once(handlerOnce, [] { XSetErrorHandler(recordError); });
    Display* display = XOpenDisplay(nullptr);
    watchConnection(display);
    return display;
}

bool displayAnswers(const QByteArray& name)
{
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

bool displayAnswersHeld(const QByteArray& name)
{
    releaseHeldDisplay();
    heldDisplay = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    return heldDisplay != nullptr;
}

void releaseHeldDisplay()
{
    closeDisplay(std::exchange(heldDisplay, nullptr));
}

void watchConnectionLoss(QObject* owner, std::function<void(DisplayLoss)> report)
{
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        return;
    }
    lossFd.store(fd);
    // Never freed: the toolkit's loss may come while the process already
    // ends. Silent once owner is gone: the app has ended in order.
    toolkitLossReport =
        new std::function<void(DisplayLoss)>([owner = QPointer<QObject>(owner), report](DisplayLoss loss) {
            if (owner && report) {
                report(loss);
            }
        });
    // Process-wide, replacing Qt's, which hands over to Xlib's default (exit()).
    XSetIOErrorHandler(ignoreIOError);
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (x11->display()) {
            XSetIOErrorExitHandler(x11->display(), endWithToolkitConnection, nullptr);
        }
        toolkitConnection.store(x11->connection());
        toolkitWatcher.store(owner);
        QObject::connect(owner, &QObject::destroyed, [owner] {
            const QObject* watcher = owner;
            if (toolkitWatcher.compare_exchange_strong(watcher, nullptr)) {
                toolkitConnection.store(nullptr);
            }
        });
        // This thread's (the main thread's) from here on.
        toolkitExitWatch.armed = true;
    }
    // Once per process: a second install would hand every message back to itself.
    if (!toolkitMessageHandler) {
        toolkitMessageHandler = qInstallMessageHandler(noticeToolkitEnding);
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, report = std::move(report)] {
        // Once: a second break (another connection) has nothing more to say.
        notifier->setEnabled(false);
        if (report && !lossHandled.exchange(true)) {
            report(DisplayLoss::found);
        }
    });
}

Display* threadDisplay()
{
    if (!threadConnection.tried) {
        threadConnection.tried = true;
        threadConnection.display = openDisplay();
    }
    return threadConnection.display;
}

Atom atom(Display* display, const char* name)
{
    if (broken(display)) {
        return None;
    }
    const Atom result = XInternAtom(display, name, False);
    return broken(display) ? None : result;
}

QByteArray atomName(Display* display, Atom atom)
{
    if (broken(display)) {
        return {};
    }
    char* name = XGetAtomName(display, atom);
    if (broken(display)) {
        name = nullptr; // what a broken display hands back is not ours to free
    }
    QByteArray result(name ? name : "");
    if (name) {
        XFree(name);
    }
    return result;
}

bool managerSupports(Display* display, const char* hint)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom supportedAtom = atom(display, "_NET_SUPPORTED");
    if (broken(display) ||
        XGetWindowProperty(display, DefaultRootWindow(display), supportedAtom, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success ||
        !data) {
        return false;
    }
    const Atom wanted = atom(display, hint);
    bool supported = false;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && format == 32; ++i) {
        supported = supported || atoms[i] == wanted;
    }
    XFree(data);
    return supported && !broken(display);
}

Window activeWindow(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const Atom activeAtom = atom(display, "_NET_ACTIVE_WINDOW");
    if (broken(display)) {
        return None;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    Window active = None;
    if (XGetWindowProperty(display, root, activeAtom, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &raw) == Success &&
        raw) {
        if (type == XA_WINDOW && format == 32 && count == 1) {
            active = Window(*reinterpret_cast<long*>(raw));
        }
        XFree(raw);
    }
    if (active != None || broken(display)) {
        return broken(display) ? None : active;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (broken(display) || focus == PointerRoot || focus == root) {
        return None;
    }
    return focus;
}

qint64 windowPid(Display* display, Window window)
{
    if (window == None || broken(display)) {
        return 0;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (XResQueryExtension(display, &eventBase, &errorBase) && !broken(display)) {
        XResClientIdSpec client{window, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        qint64 pid = 0;
        if (XResQueryClientIds(display, 1, &client, &count, &values) == Success) {
            for (long i = 0; i < count && pid <= 0; ++i) {
                pid = XResGetClientPid(&values[i]);
            }
            XResClientIdsDestroy(count, values);
        }
        if (pid > 0 || broken(display)) {
            return broken(display) ? 0 : pid;
        }
    }
    const Atom pidAtom = atom(display, "_NET_WM_PID");
    for (Window current = window; current != None && !broken(display);) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* raw = nullptr;
        if (XGetWindowProperty(display, current, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &raw) == Success &&
            raw) {
            const qint64 pid = (format == 32 && count == 1) ? *reinterpret_cast<long*>(raw) : 0;
            XFree(raw);
            if (pid > 0) {
                return pid;
            }
        }
        if (broken(display)) {
            return 0;
        }
        current = parentBelowRoot(display, current);
    }
    return 0;
}

QString windowClass(Display* display, Window window)
{
    for (Window current = window; current != None && !broken(display);) {
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display, current, &hint)) {
            const QString name = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
            if (hint.res_name) {
                XFree(hint.res_name);
            }
            if (hint.res_class) {
                XFree(hint.res_class);
            }
            if (!name.isEmpty()) {
                return name;
            }
        }
        if (broken(display)) {
            return {};
        }
        current = parentBelowRoot(display, current);
    }
    return {};
}

std::optional<SelectionData> readSelection(Display* display, Atom selection, Atom target, int timeoutMs)
{
    if (broken(display) || XGetSelectionOwner(display, selection) == None || broken(display)) {
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    // A fresh requestor per request: a late answer to an earlier request that
    // timed out then names a window nobody waits on.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window requestor = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly,
                                           CopyFromParent, CWEventMask, &attributes);
    struct Cleanup
    {
        Display* display;
        Window window;
        ~Cleanup()
        {
            if (!broken(display)) {
                XDestroyWindow(display, window);
                XFlush(display);
            }
        }
    } cleanup{display, requestor};

    const Atom property = atom(display, "QUILLOMARCH_SELECTION");
    if (broken(display)) {
        return std::nullopt;
    }
    XConvertSelection(display, selection, target, property, requestor, CurrentTime);
    XFlush(display);

    XEvent event;
    const bool answered = waitForEvent(display, &event, clock, timeoutMs, [&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == requestor;
    });
    if (!answered || event.xselection.property == None) {
        return std::nullopt;
    }

    SelectionData result;
    int format = 0;
    unsigned long count = 0;
    auto bytes = propertyBytes(display, requestor, property, &result.type, &format, &count);
    if (!bytes) {
        return std::nullopt;
    }
    if (result.type != atom(display, "INCR")) {
        result.format = format;
        result.data = *bytes;
        result.itemCount = count;
        return result;
    }
    // INCR: the owner writes pieces; each deletion of ours asks for the next,
    // and an empty piece ends the transfer.
    result.type = None;
    for (;;) {
        const bool more = waitForEvent(display, &event, clock, timeoutMs, [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == requestor && e.xproperty.atom == property &&
                   e.xproperty.state == PropertyNewValue;
        });
        if (!more) {
            return std::nullopt;
        }
        Atom pieceType = None;
        auto piece = propertyBytes(display, requestor, property, &pieceType, &format, &count);
        if (!piece) {
            return std::nullopt;
        }
        if (count == 0) {
            return result;
        }
        result.type = pieceType;
        result.format = format;
        result.data += *piece;
        result.itemCount += count;
    }
}

std::optional<QString> readSelectionText(Display* display, Atom selection, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    if (auto utf8 = readSelection(display, selection, atom(display, "UTF8_STRING"), timeoutMs)) {
        if (utf8->format == 8) {
            return QString::fromUtf8(utf8->data);
        }
    }
    const int left = timeoutMs - int(clock.elapsed());
    if (left <= 0) {
        return std::nullopt;
    }
    if (auto latin1 = readSelection(display, selection, XA_STRING, left)) {
        if (latin1->format == 8) {
            return QString::fromLatin1(latin1->data);
        }
    }
    return std::nullopt;
}

} // namespace X11
