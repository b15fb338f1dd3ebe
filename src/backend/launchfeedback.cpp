#include "launchfeedback.h"

#include "waylandattention.h"
#include "x11.h"

#include <QByteArray>
#include <QWindow>

#include <utility>

namespace {
QByteArray &startupId()
{
    static QByteArray id;
    return id;
}

QByteArray &activationToken()
{
    static QByteArray token;
    return token;
}

QByteArray take(const char *name)
{
    const QByteArray value = qgetenv(name);
    qunsetenv(name);
    return value;
}

// Startup-notification values are space-separated; a space, quote or
// backslash inside one is escaped with a backslash.
QByteArray escaped(const QByteArray &value)
{
    QByteArray out;
    for (const char c : value) {
        if (c == ' ' || c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}
}

void Backend::takeLaunchIds()
{
    startupId() = take("DESKTOP_STARTUP_ID");
    activationToken() = take("XDG_ACTIVATION_TOKEN");
}

void Backend::tagWindowWithLaunch(QWindow *window)
{
    setX11StartupId(window, startupId());
}

void Backend::endLaunchFeedback(QWindow *window)
{
    if (!window)
        return;
    const QByteArray id = std::exchange(startupId(), {});
    const QByteArray token = std::exchange(activationToken(), {});
    if (onWayland()) {
        // A desktop that started the program through X11's startup
        // notification accepts that id as a token too.
        const QByteArray &launch = token.isEmpty() ? id : token;
        if (!launch.isEmpty())
            activateWaylandWindow(window, launch);
    } else if (!id.isEmpty()) {
        sendX11StartupMessage(window, "remove: ID=" + escaped(id));
    }
}
