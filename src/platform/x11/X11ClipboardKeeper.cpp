#include "platform/x11/X11ClipboardKeeper.h"

#include <QDataStream>
#include <QIODevice>

// Xlib after Qt: its macros (Bool, Status, None) break Qt headers.
#include "platform/x11/X11Support.h"
#include <X11/Xatom.h>

#include <poll.h>
#include <vector>

namespace X11ClipboardKeeper {

QByteArray encode(const QList<ClipboardSnapshot::Item>& items, unsigned long fromWindow)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(fromWindow) << quint32(items.size());
    for (const auto& item : items) {
        out << item.target << item.type << qint32(item.format) << item.data << quint64(item.itemCount);
    }
    return bytes;
}

int run(QIODevice& input)
{
    QDataStream in(&input);
    quint64 fromWindow = 0;
    quint32 count = 0;
    in >> fromWindow >> count;
    QList<ClipboardSnapshot::Item> items;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        ClipboardSnapshot::Item item;
        qint32 format = 8;
        quint64 itemCount = 0;
        in >> item.target >> item.type >> format >> item.data >> itemCount;
        item.format = format;
        item.itemCount = (unsigned long)itemCount;
        items.append(item);
    }
    if (in.status() != QDataStream::Ok || items.isEmpty()) {
        return 1;
    }
    Display* display = X11::openDisplay();
    if (!display) {
        return 1;
    }
    const Atom clipboard = X11::atom(display, "CLIPBOARD");
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    // Someone who copied meanwhile keeps the clipboard.
    XGrabServer(display);
    const bool stillTheApps = XGetSelectionOwner(display, clipboard) == Window(fromWindow);
    if (stillTheApps) {
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
    }
    XUngrabServer(display);
    XSync(display, False);
    if (!stillTheApps || X11::broken(display) || XGetSelectionOwner(display, clipboard) != window) {
        X11::closeDisplay(display);
        return 0;
    }
    for (;;) {
        while (!X11::broken(display) && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                answer(display, event, items);
            } else if (event.type == SelectionClear) {
                X11::closeDisplay(display);
                return 0;
            }
        }
        if (X11::broken(display)) {
            return 0;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, -1);
    }
}

void answer(Display* display, const XEvent& event, const QList<ClipboardSnapshot::Item>& items)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Old clients leave the property out and mean the target's name.
    const Atom property = request.property == None ? request.target : request.property;
    const QByteArray wanted = X11::atomName(display, request.target);
    if (X11::broken(display)) {
        return;
    }

    if (wanted == "TARGETS") {
        std::vector<long> atoms{long(X11::atom(display, "TARGETS"))};
        for (const auto& item : items) {
            atoms.push_back(long(X11::atom(display, item.target.constData())));
        }
        if (X11::broken(display)) {
            return;
        }
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
        reply.xselection.property = property;
    } else {
        // Bigger than one request can carry: refuse rather than send it in
        // pieces; clipboard content that large is rare.
        const long maxBytes = (XExtendedMaxRequestSize(display) ? XExtendedMaxRequestSize(display)
                                                                : XMaxRequestSize(display)) * 4 - 1024;
        for (const auto& item : items) {
            const Atom type = item.target == wanted ? X11::atom(display, item.type.constData()) : None;
            if (X11::broken(display)) {
                return;
            }
            if (item.target == wanted && item.data.size() < maxBytes) {
                XChangeProperty(display, request.requestor, property, type,
                                item.format, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(item.data.constData()), int(item.itemCount));
                reply.xselection.property = property;
                break;
            }
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

} // namespace X11ClipboardKeeper
