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
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantList>

class QDBusMessage;

class RemoteDesktopInput
{
public:
    // Opens a session on the bus at `busAddress`.
    explicit RemoteDesktopInput(const QString &busAddress);
    ~RemoteDesktopInput();
    RemoteDesktopInput(const RemoteDesktopInput &) = delete;
    RemoteDesktopInput &operator=(const RemoteDesktopInput &) = delete;

    bool usable() const { return started; }
    QString error() const { return lastError; }

    // The pointer to `at` on a monitor of `size` logical pixels at the origin.
    bool moveTo(QPoint at, QSize size);
    bool click();
    // A press and release of the key with evdev code `code`.
    bool key(uint code);

private:
    QDBusMessage call(const QDBusMessage &message);
    bool notify(const QString &method, const QVariantList &arguments);

    QDBusConnection bus;
    QString session;
    QString lastError;
    bool started = false;
};
