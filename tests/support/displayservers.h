#pragma once

// Real display servers on private sockets for the window-system tests. Each
// one is started by the test, waited for by what it creates, and ended by
// its process id when the object goes.
#include "runtimefolder.h"
#include "scopedprocess.h"
#include "xserver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Connections to the listening socket at `path` ("@..." for an abstract
// one) that its server has not taken yet: while it is stopped, the clients
// that wait on it. The kernel lists each in /proc/net/unix under the
// socket's path, as a socket that is not the listening one.
int waitingClientsAt(const QByteArray &path);

// A headless Wayland compositor: sway (which offers xdg-activation and an
// IPC socket to read its window tree) or weston (which offers neither).
class Compositor
{
public:
    enum Kind { Sway, Weston };

    // At `scale`, sway announces its output scaled, and turned by
    // `transform` degrees (weston's headless output is always 1, upright).
    explicit Compositor(Kind k, int scale = 1, int transform = 0);

    // Returns whether it started; socket() then names its Wayland socket.
    bool start();

    // WAYLAND_DISPLAY for clients: the socket's full path.
    QString socket() const { return waylandSocket; }

    // Runs swaymsg on this sway; returns its output.
    bool swaymsg(const QStringList &args, QByteArray *out) const;

    qint64 pid() const { return process.processId(); }
    QString log() { return QString::fromLocal8Bit(process.readAllStandardError()); }
    void stop() { process.stop(); }

    // While it is stopped, the clients that wait on it (waitingClientsAt()).
    int waitingClients() const;

    // A window in sway's tree, by its title.
    struct View
    {
        bool found = false;
        bool focused = false;
        bool urgent = false;
        qint64 pid = 0;
        bool floating = false; // else tiled
        QSize size;            // of its content, without sway's frame
        QRect rect;            // where it is, frame included, in the layout's pixels
    };

    View view(const QString &title) const;

private:
    static View findView(const QJsonObject &node, const QString &title, bool floating = false);

    Kind kind;
    int outputScale;
    int outputTransform;
    bool asRoot;
    RuntimeFolder runtime;
    ScopedProcess process;
    QString waylandSocket;
    QString ipcSocket;
};

// A display server that hangs: a socket that takes every connection and
// never says a word.
class SilentSocket
{
public:
    ~SilentSocket();

    // As an X display: the abstract socket the X client library tries first
    // on Linux, so no folder is needed. Returns its name (":N") or an empty
    // string.
    QString listenAsXDisplay();

    // As a Wayland socket at `path`.
    bool listenAt(const QString &path);

private:
    bool listenOn(const QByteArray &path, bool abstract);

    int fd = -1;
    QByteArray file;
};

// An X display with no server, held so for as long as the object lives: a
// number that nothing could be asked at, rather than one assumed free. The
// X client library tries ":N" at the abstract socket, the socket file and
// then TCP port 6000 + N on localhost; the abstract socket and both TCP
// addresses are bound here without listening (a connection is refused),
// and the number is one whose socket file is not there. name() is empty if
// no number was free.
class VacantXDisplay
{
public:
    VacantXDisplay();
    ~VacantXDisplay() { release(); }
    VacantXDisplay(const VacantXDisplay &) = delete;
    VacantXDisplay &operator=(const VacantXDisplay &) = delete;

    QString display() const { return name; }

private:
    // Keeps `fd`; an address the system does not have counts as held where
    // `mayLack`: nothing can listen there either.
    bool hold(int fd, bool mayLack = false);
    void release();

    QList<int> held;
    QString name;
};

// An X server that takes connections and never answers: a bare socket, or a
// real Xvfb stopped (SIGSTOP) as a debugger or the shell's job control stops
// one, thawed before it is ended. display() is empty if it did not start.
class SilentXServer
{
public:
    enum Kind { Socket, StoppedXvfb };

    explicit SilentXServer(Kind kind);
    ~SilentXServer() { resume(); }
    SilentXServer(const SilentXServer &) = delete;
    SilentXServer &operator=(const SilentXServer &) = delete;

    QString display() const { return name; }

    // The stopped Xvfb: the clients waiting on it (at either of its sockets),
    // and continued before the object goes.
    int waitingClients() const;
    void resume();

private:
    SilentSocket socket;
    XServer server;
    QString name;
};
