#include "windowframe.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include <cmath>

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

// Along one axis, in device pixels relative to the screen's origin: the
// unit position of the client area's edge nearest to `edge` that keeps the
// frame between areaStart and areaStart + areaLength. Where the frame is
// longer than the area, its top or left edge stays on the area.
int unitsOnArea(int edge, int marginBefore, int frameLength, int areaStart, int areaLength, qreal ratio)
{
    const int low = areaStart + marginBefore;
    const int high = qMax(low, low + areaLength - frameLength);
    int units = qRound(edge / ratio);
    if (units * ratio > high)
        units = int(std::floor(high / ratio));
    if (units * ratio < low)
        units = int(std::ceil(low / ratio));
    return units;
}
} // namespace

QPoint Backend::frameInArea(const QRect &frame, const QRect &area)
{
    return {intoRange(frame.x(), frame.width(), area.x(), area.width()),
            intoRange(frame.y(), frame.height(), area.y(), area.height())};
}

bool Backend::keepFrameOnScreen(QWidget *window)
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
    const QPoint edge = client.topLeft() - origin;
    const QPoint areaStart = area.topLeft() - origin;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint place = screen->geometry().topLeft()
        + QPoint(unitsOnArea(edge.x(), margins.left(), deviceFrame.width(), areaStart.x(), area.width(), ratio),
                 unitsOnArea(edge.y(), margins.top(), deviceFrame.height(), areaStart.y(), area.height(), ratio));
    window->setGeometry(QRect(place, window->size()));
    return true;
}
