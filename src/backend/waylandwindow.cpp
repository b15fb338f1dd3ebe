#include "waylandwindow.h"

#include "waylandactivation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

namespace {
// One for Qt's connection, made at the first request.
Backend::WaylandActivation *activation()
{
    static QPointer<Backend::WaylandActivation> instance;
    if (!instance && qGuiApp) {
        auto *display = static_cast<wl_display *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
        if (!display)
            return nullptr;
        instance = new Backend::WaylandActivation(display);
        instance->setParent(qGuiApp); // lives and dies with the connection
    }
    return instance;
}
}

bool Backend::Wayland::markAttention(QWindow *window)
{
    if (!window)
        return false;
    if (window->isActive())
        return true;
    WaylandActivation *target = activation();
    return target && target->requestAttention(window);
}

bool Backend::Wayland::carries(const QByteArray &token)
{
    // A message is at most 4096 bytes: the activate request's header (8),
    // the string's length (4), the token with its terminating zero padded to
    // 4 bytes, and the surface (4).
    constexpr qsizetype maxMessage = 4096;
    constexpr qsizetype maxToken = maxMessage - 8 - 4 - 4 - 1;
    return !token.isEmpty() && token.size() <= maxToken;
}

void Backend::Wayland::endLaunch(QWindow *window, const QByteArray &token)
{
    if (!window || !carries(token))
        return;
    if (WaylandActivation *target = activation())
        target->activate(window, token);
}

void Backend::Wayland::setFrameFixed(QWindow *window, bool fixed)
{
    if (!window)
        return;
    window->setMinimumSize(fixed ? window->size() : QSize(0, 0));
    window->setMaximumSize(fixed ? window->size() : QSize(QWINDOWSIZE_MAX, QWINDOWSIZE_MAX));
}
