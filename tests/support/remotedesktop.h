#pragma once

// Real input to mutter through its remote-desktop service on the session's
// bus (org.gnome.Mutter.RemoteDesktop, as a remote-desktop server drives
// it): mutter makes virtual pointer and keyboard devices, and what they do
// reaches windows as a user's mouse and keys do. No screen cast goes with
// it, so the pointer moves by relative steps: first into the monitor's
// top-left corner, where mutter holds it, then to the point. mutter ends the
// session with this object's bus connection. Every call is bounded; nothing
// here fails a test: the calls return false.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPoint>
#include <QSize>
#include <QUuid>

class RemoteDesktopInput
{
public:
    // Opens a session on the bus at `busAddress`.
    explicit RemoteDesktopInput(const QString &busAddress)
        : bus(QDBusConnection::connectToBus(busAddress, QUuid::createUuid().toString()))
    {
        const QDBusMessage created = call(
            QDBusMessage::createMethodCall(service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service,
                                           QStringLiteral("CreateSession")));
        if (created.type() == QDBusMessage::ReplyMessage && !created.arguments().isEmpty())
            session = created.arguments().first().value<QDBusObjectPath>().path();
        started = !session.isEmpty() && notify(QStringLiteral("Start"), {});
    }
    ~RemoteDesktopInput()
    {
        if (started)
            notify(QStringLiteral("Stop"), {});
        const QString name = bus.name();
        bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
    }
    RemoteDesktopInput(const RemoteDesktopInput &) = delete;
    RemoteDesktopInput &operator=(const RemoteDesktopInput &) = delete;

    bool usable() const { return started; }
    QString error() const { return lastError; }

    // The pointer to `at` on a monitor of `size` logical pixels at the origin.
    bool moveTo(QPoint at, QSize size)
    {
        const QString motion = QStringLiteral("NotifyPointerMotionRelative");
        return notify(motion, {-2.0 * size.width(), -2.0 * size.height()})
            && notify(motion, {double(at.x()), double(at.y())});
    }

    bool click()
    {
        constexpr int leftButton = 0x110; // BTN_LEFT
        const QString button = QStringLiteral("NotifyPointerButton");
        return notify(button, {leftButton, true}) && notify(button, {leftButton, false});
    }

    // A press and release of the key with evdev code `code`.
    bool key(uint code)
    {
        const QString keycode = QStringLiteral("NotifyKeyboardKeycode");
        return notify(keycode, {code, true}) && notify(keycode, {code, false});
    }

private:
    QDBusMessage call(const QDBusMessage &message)
    {
        const QDBusMessage reply = bus.call(message, QDBus::Block, 20000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            lastError = reply.errorMessage();
        return reply;
    }

    bool notify(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, session, service + QLatin1String(".Session"),
                                                              method);
        message.setArguments(arguments);
        return !session.isEmpty() && call(message).type() == QDBusMessage::ReplyMessage;
    }

    inline static const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    QDBusConnection bus;
    QString session;
    QString lastError;
    bool started = false;
};
