#include "x11.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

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
