#include "DesktopSession.h"

#include <QDeadlineTimer>
#include <QList>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {
bool hasWmState(Display* display, Window window)
{
    return DesktopSession::wmState(display, window) >= 0;
}

// A window manager owns its selection before it takes the maps over, and
// openbox reads a map request that comes while it is still starting without
// answering it until some later event wakes it: that window then stays off
// screen. So a probe shown by nobody (mapped at once, the maps not taken yet)
// proves nothing; a probe taken and managed (WM_STATE) proves the manager
// answers maps. A taken probe still waiting is followed by another, whose
// request is such a later event.
bool managesNewWindows(Display* display)
{
    QList<Window> probes;
    bool managed = false;
    QDeadlineTimer deadline(60000);
    while (!managed && !deadline.hasExpired()) {
        const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, probe);
        XSync(display, False);
        XWindowAttributes attributes{};
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, probe, &root, &parent, &children, &count);
        if (children) {
            XFree(children);
        }
        const bool shownByNobody = XGetWindowAttributes(display, probe, &attributes) &&
                                   attributes.map_state == IsViewable && parent == root &&
                                   !hasWmState(display, probe);
        if (shownByNobody) {
            XDestroyWindow(display, probe);
        } else {
            probes << probe;
        }
        managed = QTest::qWaitFor(
            [&] {
                for (Window taken : probes) {
                    if (hasWmState(display, taken)) {
                        return true;
                    }
                }
                return false;
            },
            1000);
    }
    for (Window probe : probes) {
        XDestroyWindow(display, probe);
    }
    XSync(display, False);
    return managed;
}

unsigned long iconIn(Display* display, Window window, const QByteArray& windowClass)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return 0;
    }
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        found = iconIn(display, children[i], windowClass);
    }
    if (children) {
        XFree(children);
    }
    if (found || window == root || parent == root) {
        return found;
    }
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) {
        return 0;
    }
    const bool ours = windowClass == hint.res_class || windowClass == hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes attributes{};
    // Not one the window manager manages: those sit in its frames too.
    const bool icon = ours && !hasWmState(display, window) &&
                      XGetWindowAttributes(display, window, &attributes) &&
                      attributes.map_state == IsViewable && attributes.width < 100 && attributes.height < 100;
    return icon ? window : 0;
}

Window windowUnderPointer(Display* display)
{
    Window window = DefaultRootWindow(display);
    for (;;) {
        Window root = None;
        Window child = None;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == None) {
            return window;
        }
        window = child;
    }
}
} // namespace

unsigned long DesktopSession::trayIcon(Display* display, const QString& windowClass)
{
    return iconIn(display, DefaultRootWindow(display), windowClass.toUtf8());
}

bool DesktopSession::clickOn(Display* display, unsigned long window)
{
    const bool over = QTest::qWaitFor(
        [&] {
            XWindowAttributes attributes{};
            Window child = None;
            int x = 0;
            int y = 0;
            if (!XGetWindowAttributes(display, Window(window), &attributes) ||
                !XTranslateCoordinates(display, Window(window), DefaultRootWindow(display),
                                       attributes.width / 2, attributes.height / 2, &x, &y, &child)) {
                return false;
            }
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            XSync(display, False);
            return windowUnderPointer(display) == Window(window);
        },
        60000);
    if (!over) {
        return false;
    }
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool SessionProgram::start(Display* display, const QString& command, const QStringList& arguments,
                           const char* selection)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // A test that dies leaves no window manager or tray behind: they would
    // hold its X server and the test runner's output open for good.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    const Atom atom = XInternAtom(display, selection, False);
    QDeadlineTimer deadline(120000);
    // Each announces itself by owning its selection on the screen. One that
    // ends before it does (a busy machine's slow session bus can end a GTK
    // program's start, or its X connection be refused) is started again while
    // there is time; the log says how each try ended.
    bool serving = false;
    while (!serving && !deadline.hasExpired()) {
        // The one before, just ended, may still own the selection until the
        // server has seen it go: one started meanwhile finds the place taken
        // and stays up serving nothing, while that owner passes for it.
        if (!QTest::qWaitFor([&] { return XGetSelectionOwner(display, atom) == None; },
                             int(deadline.remainingTime()))) {
            qWarning("%s not started: window 0x%lx still owns %s", qPrintable(command),
                     XGetSelectionOwner(display, atom), selection);
            return false;
        }
        m_process.start(command, arguments);
        if (!m_process.waitForStarted(int(deadline.remainingTime()))) {
            qWarning("%s did not start: %s", qPrintable(command), qPrintable(m_process.errorString()));
            return false;
        }
        serving = QTest::qWaitFor(
            [&] {
                return XGetSelectionOwner(display, atom) != None || m_process.state() == QProcess::NotRunning;
            },
            int(deadline.remainingTime()));
        serving =
            serving && XGetSelectionOwner(display, atom) != None && m_process.state() == QProcess::Running;
        if (!serving) {
            qWarning("%s ended before it owned %s (exit code %d) or never owned it", qPrintable(command),
                     selection, m_process.state() == QProcess::NotRunning ? m_process.exitCode() : -1);
            m_process.waitForFinished(0);
        }
    }
    return serving && (std::strcmp(selection, "WM_S0") != 0 || managesNewWindows(display));
}

void SessionProgram::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString UserDesktop::start(Display* display, bool withTray)
{
    m_display = display;
    if (!m_windowManager.start(display, "openbox", {"--sm-disable"}, "WM_S0")) {
        return QStringLiteral("openbox did not start");
    }
    if (withTray && !m_tray.start(display, "trayer",
                                  {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                   "24", "--SetDockType", "true"},
                                  "_NET_SYSTEM_TRAY_S0")) {
        return QStringLiteral("trayer did not start");
    }
    return {};
}

void UserDesktop::stop()
{
    m_tray.stop();
    m_windowManager.stop();
    if (m_display) {
        DesktopSession::forgetWindowManager(m_display);
        m_display = nullptr;
    }
}

unsigned long DesktopSession::activeWindow(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long active = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        active = reinterpret_cast<unsigned long*>(data)[0];
    }
    if (data) {
        XFree(data);
    }
    return active;
}

long DesktopSession::wmState(Display* display, unsigned long window)
{
    const Atom wmStateAtom = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(display, Window(window), wmStateAtom, 0, 2, False, wmStateAtom, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == wmStateAtom && count > 0) {
        state = reinterpret_cast<long*>(data)[0];
    }
    if (data) {
        XFree(data);
    }
    return state;
}

void DesktopSession::forgetWindowManager(Display* display)
{
    for (const char* name :
         {"_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_CLIENT_LIST",
          "_NET_CLIENT_LIST_STACKING", "_NET_WORKAREA", "_NET_DESKTOP_NAMES"}) {
        XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False));
    }
    XSync(display, False);
}
