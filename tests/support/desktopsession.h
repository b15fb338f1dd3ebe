#pragma once

// Real desktop compositors for tests, headless, as GNOME and KDE users run
// them on Wayland with XWayland: each with its own runtime folder, home,
// sockets and session bus, every process started by the object and ended by
// process id when it goes. What all sessions share is in desktopsession.cpp;
// each compositor's own start and tools are in gnomesession.cpp and
// kdesession.cpp.
//
// Every process gets its own process group, ended as a group by its id (so
// XWayland and bus-activated services go too), and SIGTERM when the test
// process dies. The object must live in the thread that called start().
// Nothing here fails a test: start() returns false and log() says why.

#include "clientenvironment.h"
#include "commandrunner.h"
#include "runtimefolder.h"
#include "scopedprocess.h"
#include "xserver.h"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

class DesktopSession
{
public:
    enum Kind { Gnome, Kde };

    // Scale 1 or 2; KDE also 1.25 and 1.5 (fractional, as KWin's output
    // configuration takes them; wl_output then announces 2).
    explicit DesktopSession(Kind kind, qreal scale = 1)
        : sessionKind(kind),
          outputScale(scale == 2 || (kind == Kde && (scale == 1.25 || scale == 1.5)) ? scale : 1)
    {
    }
    ~DesktopSession() { stop(); }
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Empty when the compositor and its tools are there; else what a test's
    // skip says, naming the missing ones (REQUIRE_DESKTOP).
    static QString missingPrograms(Kind kind);

    // Starts the session and waits until Wayland and X11 clients can use it
    // (the X window manager is up; under GNOME Xft.dpi is published). A
    // session that does not come up is ended at once; log() says why.
    bool start();

    // Ends every process it started (and theirs), by process group id.
    void stop();

    // What a client in this session gets.
    QProcessEnvironment environment() const;

    Kind kind() const { return sessionKind; }
    qreal scale() const { return outputScale; }
    // Logical size of its one output.
    QSize logicalSize() const { return outputScale > 1 ? QSize(1280, 800) : QSize(1280, 1024); }
    // Socket name inside runtimeDir().
    QString waylandDisplay() const { return wayland; }
    // ":N" of its XWayland.
    QString xDisplay() const { return x11; }
    // Empty where XWayland takes every local client (KWin).
    QString xAuthority() const { return xauth; }
    QString runtimeDir() const { return folder.isEmpty() ? QString() : folder + QLatin1String("/runtime"); }
    QString home() const { return folder.isEmpty() ? QString() : folder + QLatin1String("/home"); }
    QString sessionBusAddress() const { return busAddress; }
    // KDE: ":N" of the Xvfb that shows KWin's output; input sent there
    // reaches KWin as real pointer and keyboard input.
    QString kdeOutputDisplay() const { return outputDisplay; }
    // Size of XWayland's screen in pixels (empty when it cannot be read):
    // logicalSize() where the compositor enlarges X11 windows by the scale
    // (KWin 5), logicalSize() times the scale where X11 clients scale
    // themselves by Xft.dpi (mutter; KWin 6).
    QSize xScreenSize() const;
    // KDE, before start(): where KWin leaves X11 clients to scale themselves
    // (KWin 6) at scale 2, also publish Xft.dpi 192, as Plasma's display
    // settings do once the user sets the scale there. Without it X11
    // clients draw at 1x, as after a first login where KWin chose the scale.
    void setPlasmaXftDpi(bool on) { plasmaXftDpi = on; }
    // KDE, before start(): X11 clients scale themselves (kwinrc [Xwayland]
    // Scale, as Plasma's display settings write it): XWayland's screen is
    // then in the output's pixels, in KWin 5.27 too (KWin 6 does so by
    // default), and KWin 5.27 publishes no Xft.dpi.
    void setXClientsScaleThemselves(bool on) { xClientsScale = on; }

    // Publishes Xft.dpi on the session's X server, as a desktop's settings
    // do (all of RESOURCE_MANAGER, which holds nothing else here).
    bool publishXftDpi(int dpi);

    // Every live process it started, descendants in their groups included.
    QList<qint64> processIds() const;

    // Runs a program as a client of the session; true when it exits with 0.
    bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr, int timeoutMs = 20000) const;

    // KDE: runs a KWin script (JavaScript, KWin's scripting API) and gives
    // what it print()ed, a line each (kdesession.cpp).
    bool kwinScript(const QString &source, QStringList *printed = nullptr);

    // The servers' output so far (or of the last run), for failure messages.
    QString log() { return why + (folder.isEmpty() ? lastLog : serverLogs()) + outputServer.log(); }

private:
    bool fail(const QString &message);

    static bool running(const QProcess &p) { return p.state() == QProcess::Running; }

    template<typename F>
    static bool waitFor(F done, int ms = 30000)
    {
        return QTest::qWaitFor(done, ms);
    }

    QString serverLogs() const { return session ? session->logs(4000) : QString(); }

    QByteArray readLog(const QString &name) const;

    // What the servers run with: the session's own folders, buses and
    // identity, and nothing of the caller's display, scale or buses.
    QProcessEnvironment serverEnvironment() const;

    // Plasma 5 or 6 (kdesession.cpp).
    static QString kdeVersion();

    // A server with its output in NAME.log, in a process group of its own,
    // set up and not yet started.
    ScopedProcess &prepare(const QString &name, const QProcessEnvironment &extra = {});

    // Starts a server as prepare() sets it up.
    ScopedProcess &launch(const QString &name, const QString &program, const QStringList &args,
                          const QProcessEnvironment &extra = {});

    // XWayland's sockets live in /tmp/.X11-unix, which both compositors want
    // world-writable and sticky, as systemd-tmpfiles makes it at boot; an X
    // server that made it first under umask 022 leaves it 1755.
    bool ensureX11SocketFolder();

    // The session bus, then the compositor.
    bool startSession();

    bool compositorRunning() const { return compositor && running(*compositor); }

    // The X window manager has claimed its XWayland's root window.
    bool waitForWindowManager();

    // GNOME (gnomesession.cpp).
    static QStringList gnomePrograms();
    bool startGnome();
    bool writeMonitorConfig(QSize mode) const;
    bool displayConfig(const QString &method, const QStringList &args, QByteArray *out) const;
    static double logicalScale(const QByteArray &state);
    bool ensureGnomeScale();

    // KDE (kdesession.cpp).
    static QStringList kdePrograms();
    bool writeKwinOutputConfig(QSize logical) const;
    bool checkKwinScale();
    bool publishKdeXftDpi();
    bool startKde();

    Kind sessionKind;
    qreal outputScale;
    QString folder;
    QString why;
    QString lastLog;
    QString busAddress;
    QString wayland;
    QString x11;
    QString xauth;
    QString outputDisplay;
    std::unique_ptr<RuntimeFolder> session;
    XServer outputServer;
    QProcess *compositor = nullptr;
    int scripts = 0;
    bool plasmaXftDpi = false;
    bool xClientsScale = false;
    std::vector<std::unique_ptr<ScopedProcess>> processes;
};

// Skips the test function unless the desktop's programs are there. A
// macro, as QSKIP ends only the function it is written in.
#define REQUIRE_DESKTOP(kind)                                                                                          \
    do {                                                                                                               \
        if (const QString missing_ = DesktopSession::missingPrograms(kind); !missing_.isEmpty())                       \
            QSKIP(qPrintable(missing_));                                                                               \
    } while (false)
