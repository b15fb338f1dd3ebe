#include "windowframe.h"

#include "x11.h"

#include <QWindow>

// A frame the user cannot drag to another size, while minimise and maximise
// stay available.
//
// On X11 the obvious way, dropping MWM_FUNC_RESIZE from _MOTIF_WM_HINTS,
// costs the maximise button: openbox (like most window managers) will not
// maximise a window it may not resize, and takes _NET_WM_ACTION_MAXIMIZE_*
// out of _NET_WM_ALLOWED_ACTIONS. So the window stays resizable as far as
// the window manager's functions go, and WM_NORMAL_HINTS makes every user
// resize a no-op instead: the base size is the current size and the resize
// increment is larger than any screen, so the only size a drag on the frame
// can reach is the base size. Openbox ignores increments for a maximised
// window, so maximise still fills the screen and restore returns to the base
// size. (Measured with openbox 3.6: drags on the corner and on every edge
// leave the size unchanged; the resize handle is still drawn, and the
// window manager still lists _NET_WM_ACTION_RESIZE.)
//
// The base size is taken now; a later resize by the program needs another
// call. Other platforms have no user-resizable frame (offscreen) or no size
// increments (wayland), and their frame is left as it is.
namespace {
constexpr int noResizeStep = 32767;
}

void setFixedFrame(QWindow *window)
{
    if (!window || !onX11())
        return;
    window->setBaseSize(window->size());
    window->setSizeIncrement(QSize(noResizeStep, noResizeStep));
    // A change on a shown window should reach the window manager before the
    // user's next drag.
    flushWindowSystem();
}

void setSizeableFrame(QWindow *window)
{
    if (!window || !onX11())
        return;
    window->setBaseSize(QSize(0, 0)); // Qt's defaults: no hint
    window->setSizeIncrement(QSize(0, 0));
    flushWindowSystem();
}
