/*
 * Reaches the X server over Qt's own connection, and a null from connection() (no application
 * object yet, or another platform) turns each request here into a no-op.
 */
#include "x11.h"

#include <QGuiApplication>
#include <QString>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>

namespace {
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
}

bool onX11()
{
    return connection() != nullptr;
}

void flushWindowSystem()
{
    if (xcb_connection_t *x = connection())
        xcb_flush(x);
}

void setX11IconName(QWindow *window, const QString &name)
{
    xcb_connection_t *x = connection();
    // Checked before winId(), which would otherwise create the native window.
    if (!x || !window || !window->handle())
        return;
    // WM_ICON_NAME is of type STRING, which ICCCM defines as Latin-1.
    const QByteArray text = name.toLatin1();
    // The elements are 8 bits wide, so the length is in bytes.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_ICON_NAME,
                        XCB_ATOM_STRING, 8, std::uint32_t(text.size()), text.constData());
    xcb_flush(x);
}
