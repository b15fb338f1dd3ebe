/*
 * Feeds pointer and keyboard input to GNOME's compositor through its remote desktop service on
 * D-Bus. The constructor creates a session and starts it; moves, clicks and keys then go to that
 * session's object path, and the destructor stops it. Every request waits for its reply, so inputs
 * arrive in the order of the calls.
 */
#include "remotedesktop.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUuid>

namespace {
const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
}

// A random connection name keeps this connection apart from others in the process, as Qt returns
// the existing one for a known name.
RemoteDesktopInput::RemoteDesktopInput(const QString &busAddress)
    : bus(QDBusConnection::connectToBus(busAddress, QUuid::createUuid().toString()))
{
    const QDBusMessage created = call(QDBusMessage::createMethodCall(service,
                                                                     QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                                     service, QStringLiteral("CreateSession")));
    if (created.type() == QDBusMessage::ReplyMessage && !created.arguments().isEmpty())
        session = created.arguments().first().value<QDBusObjectPath>().path();
    started = !session.isEmpty() && notify(QStringLiteral("Start"), {});
}

RemoteDesktopInput::~RemoteDesktopInput()
{
    if (started)
        notify(QStringLiteral("Stop"), {});
    const QString name = bus.name();
    // Qt closes a connection only once no object refers to it, so the member lets go first.
    bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

bool RemoteDesktopInput::moveTo(QPoint at, QSize size)
{
    const QString motion = QStringLiteral("NotifyPointerMotionRelative");
    // Motion is relative, so the pointer is first pushed into the top left corner. With a size of
    // 1280x800 it moves by -2560, -1600, stops at the edge, then moves by the target's
    // coordinates.
    return notify(motion, {-2.0 * size.width(), -2.0 * size.height()})
        && notify(motion, {double(at.x()), double(at.y())});
}

bool RemoteDesktopInput::click()
{
    constexpr int leftButton = 0x110; // BTN_LEFT
    const QString button = QStringLiteral("NotifyPointerButton");
    return notify(button, {leftButton, true}) && notify(button, {leftButton, false});
}

bool RemoteDesktopInput::key(uint code)
{
    const QString keycode = QStringLiteral("NotifyKeyboardKeycode");
    return notify(keycode, {code, true}) && notify(keycode, {code, false});
}

QDBusMessage RemoteDesktopInput::call(const QDBusMessage &message)
{
    const QDBusMessage reply = bus.call(message, QDBus::Block, 20000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        lastError = reply.errorMessage();
    return reply;
}

bool RemoteDesktopInput::notify(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, session, service + QLatin1String(".Session"),
                                                          method);
    message.setArguments(arguments);
    // Without a session nothing is sent and the input reports false.
    return !session.isEmpty() && call(message).type() == QDBusMessage::ReplyMessage;
}
