#include "nativewindow.h"

#include "waylandwindow.h"
#include "windowsystem.h"
#include "x11window.h"

#include <QByteArray>

Backend::AttentionMark Backend::markAttention(QWindow *window)
{
    switch (runningWindowSystem()) {
    case WindowSystem::X11:
        X11::markAttention(window);
        return AttentionMark::Switchable;
    case WindowSystem::Wayland:
        return Wayland::markAttention(window) ? AttentionMark::UntilFocused : AttentionMark::Refused;
    case WindowSystem::None:
        break;
    }
    return AttentionMark::Switchable; // nobody sees it, but a flash keeps its timing
}

void Backend::clearAttention(QWindow *window)
{
    // The compositor's mark on Wayland is not the program's to clear.
    if (runningWindowSystem() == WindowSystem::X11)
        X11::clearAttention(window);
}

void Backend::tagLaunch(QWindow *window, const QByteArray &startupId)
{
    // A Wayland compositor learns of the launch from the activation that
    // ends it.
    if (runningWindowSystem() == WindowSystem::X11)
        X11::tagLaunch(window, startupId);
}

void Backend::endLaunch(QWindow *window, const QByteArray &startupId, const QByteArray &activationToken)
{
    switch (runningWindowSystem()) {
    case WindowSystem::X11:
        X11::endLaunch(window, startupId);
        break;
    case WindowSystem::Wayland:
        // A desktop that started the program through X11's startup
        // notification accepts that id as a token too. A value the request
        // cannot carry is dropped, as if it had not been given.
        Wayland::endLaunch(window, Wayland::carries(activationToken) ? activationToken : startupId);
        break;
    case WindowSystem::None:
        break;
    }
}

void Backend::setFrameFixed(QWindow *window, bool fixed)
{
    // Offscreen has no user-resizable frame: it is left as it is.
    switch (runningWindowSystem()) {
    case WindowSystem::X11:
        X11::setFrameFixed(window, fixed);
        break;
    case WindowSystem::Wayland:
        Wayland::setFrameFixed(window, fixed);
        break;
    case WindowSystem::None:
        break;
    }
}

void Backend::setIconName(QWindow *window, const QString &name)
{
    // Elsewhere Qt's window icon text is all there is.
    if (runningWindowSystem() == WindowSystem::X11)
        X11::setIconName(window, name);
}
