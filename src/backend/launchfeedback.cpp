#include "launchfeedback.h"

#include "nativewindow.h"

#include <QByteArray>
#include <QStringDecoder>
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

// Launchers write ids of a few dozen bytes (a name, a host, a pid, a time).
// A longer one is not a launcher's; as the startup-notification messages go
// to every client watching the root window in 20-byte pieces, it is bounded,
// and it must be UTF-8 as the protocol requires.
constexpr qsizetype maxStartupIdBytes = 1024;

QByteArray usableStartupId(const QByteArray &id)
{
    if (id.size() > maxStartupIdBytes)
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(id); // what sets hasError()
    return utf8.hasError() ? QByteArray() : id;
}
}

void Backend::takeLaunchIds()
{
    startupId() = usableStartupId(take("DESKTOP_STARTUP_ID"));
    activationToken() = take("XDG_ACTIVATION_TOKEN");
}

void Backend::tagWindowWithLaunch(QWindow *window)
{
    tagLaunch(window, startupId());
}

void Backend::endLaunchFeedback(QWindow *window)
{
    if (!window)
        return;
    const QByteArray id = std::exchange(startupId(), {});
    const QByteArray token = std::exchange(activationToken(), {});
    endLaunch(window, id, token);
}
