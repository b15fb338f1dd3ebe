#include "windowframe.h"

#include "x11.h"

#include <QGuiApplication>
#include <QDebug>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include <cmath>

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

namespace {
int intoRange(int start, int length, int areaStart, int areaLength)
{
    const int last = areaStart + areaLength - length; // the last start that fits
    return qMax(areaStart, qMin(start, last));
}

QScreen *screenUnder(const QRect &frame, QWidget *window)
{
    if (QScreen *screen = QGuiApplication::screenAt(frame.topLeft()))
        return screen;
    if (QScreen *screen = QGuiApplication::screenAt(frame.center()))
        return screen;
    return window->screen();
}

// The window's unit position nearest to `target` device pixels whose device
// position lies in [low, high] (both relative to the screen's origin); with
// no such position, the one just past `low`, which keeps the frame's top or
// left edge on the screen.
int unitsInRange(int target, int low, int high, qreal ratio)
{
    int units = qRound(target / ratio);
    if (units * ratio > high)
        units = int(std::floor(high / ratio));
    if (units * ratio < low)
        units = int(std::ceil(low / ratio));
    return units;
}
} // namespace

QPoint frameInArea(const QRect &frame, const QRect &area)
{
    return {intoRange(frame.x(), frame.width(), area.x(), area.width()),
            intoRange(frame.y(), frame.height(), area.y(), area.height())};
}

bool keepFrameOnScreen(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    QScreen *screen = screenUnder(frame, window);
    if (!screen)
        return false;
    const QWindow *native = window->windowHandle();
    const QPlatformWindow *platformWindow = native ? native->handle() : nullptr;
    const QPlatformScreen *platformScreen = screen->handle();
    if (!platformWindow || !platformScreen) {
        // Not created yet: no frame is known, and the place goes to the
        // window system as it stands.
        const QPoint place = frameInArea(frame, screen->availableGeometry());
        if (place == frame.topLeft())
            return false;
        window->move(place);
        return true;
    }

    // On a scaled screen the frame margins come in device pixels that need
    // not be whole units, so the frame is fitted in device pixels, and the
    // client area, whose position converts to device pixels exactly, is
    // placed in units.
    const QMargins margins = platformWindow->frameMargins();
    const QRect client = platformWindow->geometry();
    const QRect deviceFrame = client.marginsAdded(margins);
    const QRect area = platformScreen->availableGeometry();
    if (frameInArea(deviceFrame, area) == deviceFrame.topLeft())
        return false;
    const QPoint origin = platformScreen->geometry().topLeft();
    const QRect range = QRect(area.topLeft() + QPoint(margins.left(), margins.top()),
                              area.size() - deviceFrame.size() + QSize(1, 1))
                            .translated(-origin);
    const QPoint target = client.topLeft() - origin;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint place = screen->geometry().topLeft()
                         + QPoint(unitsInRange(target.x(), range.left(), range.left() + qMax(0, range.width() - 1), ratio),
                                  unitsInRange(target.y(), range.top(), range.top() + qMax(0, range.height() - 1), ratio));
    window->setGeometry(QRect(place, window->size()));
    return true;
}
