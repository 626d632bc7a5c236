/*
 * Reports whether windows can show alpha. On X11 it asks, over Qt's own xcb connection, whether
 * any client owns the compositing-manager selection; without an X11 connection it answers yes.
 */
#include "platform/x11/X11WindowCompositing.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace {
// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool x11HasCompositingManager(xcb_connection_t* connection)
{
    // Only screen 0 is checked, so the selection asked about is always "_NET_WM_CM_S0".
    const int screenNumber = 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    // A failed atom or owner request yields a null reply and counts as no compositing manager.
    if (!atom)
        return false;
    const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    free(atom);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection, ownerCookie, nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    free(owner);
    return owned;
}
} // namespace

bool X11WindowCompositing::isAvailable() const
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return true; // Wayland always composites; the offscreen platform keeps alpha
    return x11HasCompositingManager(x11->connection());
}
