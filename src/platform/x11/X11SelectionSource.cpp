#include "platform/x11/X11SelectionSource.h"

#include <QFile>

// Xlib after Qt: its macros (Bool, Status, None) break Qt headers.
#include "platform/x11/X11Support.h"
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

namespace {
QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}
} // namespace

bool X11SelectionSource::hasPermission()
{
    return permissionProblem().isEmpty();
}

QString X11SelectionSource::permissionProblem()
{
    const QString noDisplay =
        QStringLiteral("Quillomarch needs an X11 session (or XWayland): no X display could be opened.");
    Display* display = X11::threadDisplay();
    if (X11::broken(display)) {
        return noDisplay;
    }
    int major = 0;
    int minor = 0;
    const bool recording = XRecordQueryVersion(display, &major, &minor);
    if (X11::broken(display)) {
        return noDisplay;
    }
    if (!recording) {
        return QStringLiteral("The X server does not offer the RECORD extension, which Quillomarch needs to see "
                              "lookup gestures in other applications.");
    }
    int eventBase = 0;
    int errorBase = 0;
    const bool injecting = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    if (X11::broken(display)) {
        return noDisplay;
    }
    if (!injecting) {
        return QStringLiteral("The X server does not offer the XTEST extension, which Quillomarch needs to copy "
                              "a selection.");
    }
    return {};
}

std::optional<FrontmostApplication> X11SelectionSource::frontmostApplication()
{
    Display* display = X11::threadDisplay();
    if (X11::broken(display)) {
        return std::nullopt;
    }
    const Window window = X11::activeWindow(display);
    if (window == None) {
        return std::nullopt;
    }
    FrontmostApplication app;
    app.window = window;
    app.pid = X11::windowPid(display, window);
    if (app.pid <= 0) {
        return std::nullopt;
    }
    app.windowClass = X11::windowClass(display, window);
    app.name = app.windowClass.isEmpty() ? processName(app.pid) : app.windowClass;
    return app;
}

std::optional<QString> X11SelectionSource::selectedText(qint64 pid)
{
    Display* display = X11::threadDisplay();
    if (X11::broken(display) || pid <= 0) {
        return std::nullopt;
    }
    const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
    if (owner == None || X11::broken(display) || X11::windowPid(display, owner) != pid) {
        return std::nullopt;
    }
    auto text = X11::readSelectionText(display, XA_PRIMARY);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}
