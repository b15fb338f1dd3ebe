#pragma once

// Real desktop compositors for tests, headless, as GNOME and KDE users run
// them on Wayland with XWayland: each with its own runtime folder, home,
// sockets and session bus, every process started by the object and ended by
// process id when it goes.
//
// Gnome is plain `mutter --headless --wayland --virtual-monitor`: it picks
// the first free X display and names it in its log, is the X11 window
// manager there (attention marks show in _NET_WM_STATE), offers
// org.gnome.Mutter.DisplayConfig, and takes X11 startup notification and
// xdg-activation requests. GNOME Shell would add its panel and banners,
// which a test cannot read either (its Eval needs unsafe mode), and needs a
// stand-in system bus and more time to start. gsd-xsettings runs beside it,
// as in a GNOME session: it publishes Xft.dpi (96 times the scale), which
// X11 clients scale by. At scale 2 the virtual monitor is a 2560x1600 panel
// (1280x800 logical): the scale comes from a saved monitor configuration,
// as a user's GNOME starts with one, or else is set through DisplayConfig.
//
// Kde is kwin_wayland with XWayland, its output a window on a private Xvfb
// (kdeOutputDisplay(): xdotool there is real input to KWin), 1280x800
// logical at scale 2; kwinScript() asks KWin about its windows. KWin 5
// enlarges X11 windows at scale 2; KWin 6 leaves X11 clients to scale
// themselves (see xScreenSize(), setPlasmaXftDpi()). XWayland may start
// only with the first X client (KWin 6). A plain copy of
// kwin_wayland runs, since the installed one carries a file capability
// that containers refuse to exec.
//
// Every process gets its own process group, ended as a group by its id (so
// XWayland and bus-activated services go too), and SIGTERM when the test
// process dies. The object must live in the thread that called start().
// Nothing here fails a test: start() returns false and log() says why.

#include "commandrunner.h"
#include "runtimefolder.h"
#include "scopedprocess.h"
#include "xserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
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

    // The compositor's programs exist (tests QSKIP when not).
    static bool installed(Kind kind)
    {
        QStringList needed{QStringLiteral("dbus-daemon"), QStringLiteral("Xwayland"), QStringLiteral("xprop"),
                           QStringLiteral("gdbus")};
        if (kind == Gnome)
            needed << QStringLiteral("mutter");
        else
            needed << QStringLiteral("kwin_wayland") << QStringLiteral("Xvfb") << QStringLiteral("xdpyinfo");
        for (const QString &program : needed) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                return false;
        }
        return kind == Kde || QFileInfo(QLatin1String(gsdXsettings)).isExecutable();
    }

    // Starts the session and waits until Wayland and X11 clients can use it
    // (the X window manager is up; under GNOME Xft.dpi is published). A
    // session that does not come up is ended at once; log() says why.
    bool start()
    {
        stop();
        why.clear();
        const bool up = startSession();
        if (!up)
            stop();
        return up;
    }

    // Ends every process it started (and theirs), by process group id.
    void stop()
    {
        for (auto it = processes.rbegin(); it != processes.rend(); ++it)
            (*it)->stop();
        // KDE: the X server KWin's output is on goes after KWin.
        outputServer.stop();
        if (!processes.empty())
            lastLog = serverLogs();
        processes.clear();
        session.reset();
        folder.clear();
        compositor = nullptr;
        busAddress.clear();
        wayland.clear();
        x11.clear();
        xauth.clear();
        outputDisplay.clear();
    }

    // What a client in this session gets.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = serverEnvironment();
        if (!wayland.isEmpty())
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        if (!x11.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), x11);
        if (!xauth.isEmpty())
            env.insert(QStringLiteral("XAUTHORITY"), xauth);
        // Clients only: KWin 6 crashes at start with both set.
        if (sessionKind == Kde) {
            env.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
            env.insert(QStringLiteral("KDE_SESSION_VERSION"), kdeVersion());
        }
        return env;
    }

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
    QSize xScreenSize() const
    {
        QByteArray out;
        static const QRegularExpression dimensions(QStringLiteral("dimensions:\\s+(\\d+)x(\\d+) pixels"));
        const QRegularExpressionMatch m = run(QStringLiteral("xdpyinfo"), {}, &out)
            ? dimensions.match(QString::fromLatin1(out))
            : QRegularExpressionMatch();
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }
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
    bool publishXftDpi(int dpi)
    {
        const QByteArray line = "Xft.dpi:\t" + QByteArray::number(dpi) + '\n';
        const QByteArray shown = "Xft.dpi:\\t" + QByteArray::number(dpi); // as xprop prints it
        QByteArray resources;
        if (!run(QStringLiteral("xprop"),
                 {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"),
                  QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                  QString::fromLatin1(line)})
            || !run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("RESOURCE_MANAGER")}, &resources)
            || !resources.contains(shown))
            return fail(QStringLiteral("cannot publish Xft.dpi on the X server: ") + QString::fromLocal8Bit(resources));
        return true;
    }

    // Every live process it started, descendants in their groups included.
    QList<qint64> processIds() const
    {
        QList<qint64> all;
        for (const auto &child : processes) {
            if (child->startedProcessId() > 0)
                all += ScopedProcess::groupMembers(child->startedProcessId());
        }
        if (outputServer.running())
            all += outputServer.pid();
        return all;
    }

    // Runs a program as a client of the session; true when it exits with 0.
    bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr, int timeoutMs = 20000) const
    {
        const CommandResult result = runCommand({program, args, environment(), {}, timeoutMs});
        if (out)
            *out = result.out;
        return result.ok;
    }

    // KDE: runs a KWin script (JavaScript, KWin's scripting API) through
    // KWin's scripting interface on the session bus and gives what it
    // print()ed, a line each; false when it did not run to its end.
    //   workspace.clientList()[i]: caption, resourceClass, pid, active,
    //   demandsAttention, minimized, ...; workspace.activeClient.
    // KWin 6 renamed these windowList() and activeWindow; both names work
    // in either version (a line put first provides them, so KWin's error
    // messages count one line more).
    bool kwinScript(const QString &source, QStringList *printed = nullptr)
    {
        if (sessionKind != Kde || !compositorRunning())
            return fail(QStringLiteral("no KWin running"));
        const QString name = QStringLiteral("vesker-script-") + QString::number(++scripts);
        const QString path = folder + QLatin1Char('/') + name + QLatin1String(".js");
        const QByteArray end = "js: " + name.toUtf8() + " end\n";
        const QByteArray error = "kwin_scripting: " + QFile::encodeName(path) + ':';
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(kwinNames + source.toUtf8() + "\nprint(\"" + name.toUtf8() + " end\");\n") < 0
            || !file.flush())
            return fail(QStringLiteral("cannot write ") + path);
        file.close();
        const qsizetype from = readLog(QStringLiteral("kwin")).size();
        const QStringList call{QStringLiteral("call"),          QStringLiteral("--session"),
                               QStringLiteral("--dest"),        QStringLiteral("org.kde.KWin"),
                               QStringLiteral("--object-path"), QStringLiteral("/Scripting"),
                               QStringLiteral("--method")};
        const QString gdbus = QStringLiteral("gdbus");
        QByteArray output;
        const bool ran = run(gdbus, call + QStringList{QStringLiteral("org.kde.kwin.Scripting.loadScript"), path, name})
            && run(gdbus, call + QStringList{QStringLiteral("org.kde.kwin.Scripting.start")})
            && waitFor(
                             [&] {
                                 output = readLog(QStringLiteral("kwin")).mid(from);
                                 return output.contains(end) || output.contains(error) || !compositorRunning();
                             },
                             10000)
            && output.contains(end);
        run(gdbus, call + QStringList{QStringLiteral("org.kde.kwin.Scripting.unloadScript"), name});
        if (!ran)
            return fail(QStringLiteral("the KWin script did not run: ") + QString::fromLocal8Bit(output));
        if (printed) {
            printed->clear();
            for (const QByteArray &line : output.left(output.indexOf(end)).split('\n')) {
                if (line.startsWith("js: "))
                    *printed << QString::fromUtf8(line.mid(4));
            }
        }
        return true;
    }

    // The servers' output so far (or of the last run), for failure messages.
    QString log() { return why + (folder.isEmpty() ? lastLog : serverLogs()) + outputServer.log(); }

private:
    static constexpr const char *gsdXsettings = "/usr/libexec/gsd-xsettings";
    // The other version's names for the window list and the active window,
    // by what the workspace object has (one line: KWin's error messages
    // name lines of the script).
    static constexpr const char *kwinNames =
        "(function (w) { if (w.windowList === undefined) { w.windowList = function () { return w.clientList(); };"
        " Object.defineProperty(w, 'activeWindow', { get: function () { return w.activeClient; },"
        " set: function (c) { w.activeClient = c; } }); } else if (w.clientList === undefined) {"
        " w.clientList = function () { return w.windowList(); };"
        " Object.defineProperty(w, 'activeClient', { get: function () { return w.activeWindow; },"
        " set: function (c) { w.activeWindow = c; } }); } })(workspace);\n";

    bool fail(const QString &message)
    {
        why += message + QLatin1Char('\n');
        return false;
    }

    static bool running(const QProcess &p) { return p.state() == QProcess::Running; }

    template<typename F>
    static bool waitFor(F done, int ms = 30000)
    {
        return QTest::qWaitFor(done, ms);
    }

    QString serverLogs() const { return session ? session->logs(4000) : QString(); }

    QByteArray readLog(const QString &name) const
    {
        QFile f(folder + QLatin1Char('/') + name + QLatin1String(".log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // What the servers run with: the session's own folders, buses and
    // identity, and nothing of the caller's display, scale or buses.
    QProcessEnvironment serverEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY",
                                 "WAYLAND_DISPLAY",
                                 "XAUTHORITY",
                                 "WAYLAND_SOCKET",
                                 "QT_QPA_PLATFORM",
                                 "QT_SCALE_FACTOR",
                                 "QT_SCREEN_SCALE_FACTORS",
                                 "QT_AUTO_SCREEN_SCALE_FACTOR",
                                 "QT_ENABLE_HIGHDPI_SCALING",
                                 "QT_FONT_DPI",
                                 "QT_WAYLAND_SHELL_INTEGRATION",
                                 "GDK_BACKEND",
                                 "GDK_SCALE",
                                 "GDK_DPI_SCALE",
                                 "DESKTOP_STARTUP_ID",
                                 "XDG_ACTIVATION_TOKEN",
                                 "KDE_FULL_SESSION",
                                 "KDE_SESSION_VERSION",
                                 "XDG_SESSION_CLASS",
                                 "XDG_SEAT",
                                 "XDG_VTNR",
                                 "XDG_SESSION_ID"})
            env.remove(QLatin1String(name));
        const auto set = [&env](const char *name, const QString &value) { env.insert(QLatin1String(name), value); };
        set("XDG_RUNTIME_DIR", runtimeDir());
        set("HOME", home());
        set("XDG_CONFIG_HOME", home() + QLatin1String("/.config"));
        set("XDG_DATA_HOME", home() + QLatin1String("/.local/share"));
        set("XDG_CACHE_HOME", home() + QLatin1String("/.cache"));
        set("XDG_STATE_HOME", home() + QLatin1String("/.local/state"));
        set("DBUS_SESSION_BUS_ADDRESS", busAddress);
        // No way to the machine's system bus (logind, colord): the same
        // behaviour on every machine.
        set("DBUS_SYSTEM_BUS_ADDRESS", QLatin1String("unix:path=") + folder + QLatin1String("/no-system-bus"));
        set("XDG_SESSION_TYPE", QStringLiteral("wayland"));
        if (sessionKind == Gnome) {
            set("XDG_CURRENT_DESKTOP", QStringLiteral("GNOME"));
            set("XDG_SESSION_DESKTOP", QStringLiteral("gnome"));
            set("DESKTOP_SESSION", QStringLiteral("gnome"));
        } else {
            set("XDG_CURRENT_DESKTOP", QStringLiteral("KDE"));
            set("XDG_SESSION_DESKTOP", QStringLiteral("KDE"));
            set("DESKTOP_SESSION", QStringLiteral("plasmawayland"));
        }
        return env;
    }

    // Plasma 5 or 6, by the KWin library installed beside Qt's.
    static QString kdeVersion()
    {
        const QDir libraries(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
        return libraries.entryList({QStringLiteral("libkwin.so.6*")}, QDir::Files).isEmpty() ? QStringLiteral("5")
                                                                                             : QStringLiteral("6");
    }

    // Starts a server with its output in NAME.log, in a process group of
    // its own.
    ScopedProcess &launch(const QString &name, const QString &program, const QStringList &args,
                          const QProcessEnvironment &extra = {})
    {
        processes.push_back(std::make_unique<ScopedProcess>(ScopedProcess::Group::Own));
        ScopedProcess &p = *processes.back();
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("KDE_FULL_SESSION"));
        env.remove(QStringLiteral("KDE_SESSION_VERSION"));
        // No accessibility bus for the servers themselves.
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardOutputFile(folder + QLatin1Char('/') + name + QLatin1String(".log"));
        p.setWorkingDirectory(folder);
        p.start(program, args);
        if (!p.waitForStarted(10000))
            fail(name + QLatin1String(": ") + p.errorString());
        return p;
    }

    // XWayland's sockets live in /tmp/.X11-unix, which both compositors want
    // world-writable and sticky, as systemd-tmpfiles makes it at boot; an X
    // server that made it first under umask 022 leaves it 1755.
    bool ensureX11SocketFolder()
    {
        const char *path = "/tmp/.X11-unix";
        struct stat st
        {
        };
        if (lstat(path, &st) != 0) {
            if (mkdir(path, 01777) != 0 && errno != EEXIST)
                return fail(QStringLiteral("cannot make /tmp/.X11-unix"));
            if (lstat(path, &st) != 0)
                return fail(QStringLiteral("cannot read /tmp/.X11-unix"));
        }
        if ((st.st_mode & 01777) == 01777)
            return true;
        if (st.st_uid == geteuid() && chmod(path, 01777) == 0)
            return true;
        return fail(QStringLiteral("/tmp/.X11-unix is not world-writable and sticky (mode %1), and not ours to fix")
                        .arg(st.st_mode & 07777, 0, 8));
    }

    // The session bus, then the compositor.
    bool startSession()
    {
        session = std::make_unique<RuntimeFolder>("desktop");
        folder = session->path();
        if (folder.isEmpty())
            return fail(QStringLiteral("cannot make a folder below /tmp"));
        if (!session->makePrivate(QStringLiteral("runtime")) || !QDir(folder).mkpath(QStringLiteral("home/.config")))
            return fail(QStringLiteral("cannot make the session's folders in ") + folder);
        if (!ensureX11SocketFolder())
            return false;

        const QString busSocket = runtimeDir() + QLatin1String("/bus");
        QProcess &bus = launch(QStringLiteral("bus"), QStringLiteral("dbus-daemon"),
                               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                QStringLiteral("--address=unix:path=") + busSocket});
        if (!waitFor([&] { return QFile::exists(busSocket) || !running(bus); }) || !running(bus))
            return fail(QStringLiteral("the session bus did not start"));
        busAddress = QStringLiteral("unix:path=") + busSocket;
        return sessionKind == Gnome ? startGnome() : startKde();
    }

    bool compositorRunning() const { return compositor && running(*compositor); }

    // The X window manager has claimed its XWayland's root window.
    bool waitForWindowManager()
    {
        const bool ok = waitFor([this] {
            QByteArray out;
            return !compositorRunning()
                || (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                        &out)
                    && out.contains("window id"));
        });
        return (ok && compositorRunning()) || fail(QStringLiteral("no X window manager on ") + x11);
    }

    bool startGnome()
    {
        const QSize mode = outputScale == 2 ? QSize(2560, 1600) : QSize(1280, 1024);
        if (outputScale == 2 && !writeMonitorConfig(mode))
            return fail(QStringLiteral("cannot write the monitor configuration"));
        const QString name = QStringLiteral("wayland-0");
        compositor = &launch(QStringLiteral("mutter"), QStringLiteral("mutter"),
                             {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                              QStringLiteral("--virtual-monitor"),
                              QString::number(mode.width()) + QLatin1Char('x') + QString::number(mode.height()),
                              QStringLiteral("--wayland-display=") + name});
        // It names the display it took once XWayland's sockets are there.
        static const QRegularExpression displayLine(QStringLiteral("Using public X11 display (:\\d+)"));
        QString display;
        waitFor([&] {
            const QRegularExpressionMatch m = displayLine.match(
                QString::fromLocal8Bit(readLog(QStringLiteral("mutter"))));
            if (m.hasMatch())
                display = m.captured(1);
            return !compositorRunning()
                || (!display.isEmpty() && QFile::exists(runtimeDir() + QLatin1Char('/') + name));
        });
        if (!compositorRunning() || display.isEmpty())
            return fail(QStringLiteral("mutter did not come up with XWayland"));
        const QStringList auth =
            QDir(runtimeDir()).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        if (auth.isEmpty())
            return fail(QStringLiteral("mutter left no XWayland authority file"));
        wayland = name;
        x11 = display;
        xauth = runtimeDir() + QLatin1Char('/') + auth.first();
        if (!ensureGnomeScale() || !waitForWindowManager())
            return false;
        // X11 clients take the scale from Xft.dpi, which gsd-xsettings
        // derives from mutter's monitor configuration.
        QProcess &xsettings = launch(QStringLiteral("gsd-xsettings"), QLatin1String(gsdXsettings), {});
        const QByteArray dpi = "Xft.dpi:\\t" + QByteArray::number(96 * outputScale) + "\\n"; // as xprop prints it
        QByteArray resources;
        const bool published = waitFor([&] {
            return !running(xsettings)
                || (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("RESOURCE_MANAGER")},
                        &resources)
                    && resources.contains(dpi));
        });
        if (!published || !running(xsettings))
            return fail(QStringLiteral("gsd-xsettings did not publish Xft.dpi %1: ").arg(96 * outputScale)
                        + QString::fromLocal8Bit(resources));
        return true;
    }

    // A saved configuration that puts the virtual monitor at the scale, so
    // that mutter starts with it.
    bool writeMonitorConfig(QSize mode) const
    {
        QFile file(home() + QLatin1String("/.config/monitors.xml"));
        return file.open(QIODevice::WriteOnly)
            && file.write(
                   QStringLiteral("<monitors version=\"2\"><configuration><logicalmonitor><x>0</x><y>0</y>"
                                  "<scale>%1</scale><primary>yes</primary><monitor><monitorspec>"
                                  "<connector>Meta-0</connector><vendor>MetaVendor</vendor>"
                                  "<product>MetaVirtualMonitor</product><serial>0x00</serial></monitorspec>"
                                  "<mode><width>%2</width><height>%3</height><rate>60.000</rate></mode></monitor>"
                                  "</logicalmonitor></configuration></monitors>\n")
                       .arg(outputScale)
                       .arg(mode.width())
                       .arg(mode.height())
                       .toUtf8())
            > 0
            && file.flush();
    }

    bool displayConfig(const QString &method, const QStringList &args, QByteArray *out) const
    {
        return run(QStringLiteral("gdbus"),
                   QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                               QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("--object-path"),
                               QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QStringLiteral("--method"),
                               QStringLiteral("org.gnome.Mutter.DisplayConfig.") + method}
                       + args,
                   out);
    }

    // The scale of the first logical monitor in a GetCurrentState answer.
    static double logicalScale(const QByteArray &state)
    {
        static const QRegularExpression logical(
            QStringLiteral("\\((-?\\d+), (-?\\d+), ([\\d.]+), uint32 \\d+, (true|false), \\["));
        const QRegularExpressionMatch m = logical.match(QString::fromUtf8(state));
        return m.hasMatch() ? m.captured(3).toDouble() : 0;
    }

    // Sets the scale through DisplayConfig (as GNOME Settings does) where
    // mutter did not take it from the saved configuration.
    bool ensureGnomeScale()
    {
        QByteArray state;
        if (!waitFor(
                [&] { return !compositorRunning() || displayConfig(QStringLiteral("GetCurrentState"), {}, &state); })
            || !compositorRunning())
            return fail(QStringLiteral("mutter's DisplayConfig did not answer"));
        if (qFuzzyCompare(logicalScale(state), double(outputScale)))
            return true;
        // (serial, [((connector, ...), [(mode id, ...
        static const QRegularExpression monitor(
            QStringLiteral("^\\(uint32 (\\d+), \\[\\(\\('([^']+)',[^)]*\\), \\[\\('([^']+)'"));
        const QRegularExpressionMatch m = monitor.match(QString::fromUtf8(state));
        if (!m.hasMatch())
            return fail(QStringLiteral("cannot read mutter's monitors: ") + QString::fromUtf8(state));
        const QString config = QStringLiteral("[(0, 0, %1.0, uint32 0, true, [('%2', '%3', @a{sv} {})])]")
                                   .arg(outputScale)
                                   .arg(m.captured(2), m.captured(3));
        if (!displayConfig(QStringLiteral("ApplyMonitorsConfig"),
                           {m.captured(1), QStringLiteral("1"), config, QStringLiteral("@a{sv} {}")}, nullptr)
            || !displayConfig(QStringLiteral("GetCurrentState"), {}, &state)
            || !qFuzzyCompare(logicalScale(state), double(outputScale)))
            return fail(QStringLiteral("mutter did not take scale %1: ").arg(outputScale) + QString::fromUtf8(state));
        return true;
    }

    // KWin 6 takes an output's scale from its saved output configuration
    // only (its --scale sets the window's size alone); KWin 5 reads no such
    // file and takes --scale. "X11-0" is KWin's name for its first output
    // window.
    bool writeKwinOutputConfig(QSize logical) const
    {
        QFile file(home() + QLatin1String("/.config/kwinoutputconfig.json"));
        return file.open(QIODevice::WriteOnly)
            && file.write(
                   QStringLiteral(
                       "[{\"name\": \"outputs\", \"data\": [{\"connectorName\": \"X11-0\", \"scale\": %1,"
                       " \"mode\": {\"width\": %2, \"height\": %3, \"refreshRate\": 60000}}]},\n"
                       " {\"name\": \"setups\", \"data\": [{\"lidClosed\": false, \"outputs\": [{\"enabled\": true,"
                       " \"outputIndex\": 0, \"position\": {\"x\": 0, \"y\": 0}, \"priority\": 0}]}]}]\n")
                       .arg(outputScale)
                       .arg(logical.width() * outputScale)
                       .arg(logical.height() * outputScale)
                       .toUtf8())
            > 0
            && file.flush();
    }

    // Where KWin's scripts can see its outputs (KWin 6), their scale is
    // the one asked for.
    bool checkKwinScale()
    {
        QStringList printed;
        if (!kwinScript(QStringLiteral("if (workspace.screens !== undefined)\n"
                                       "    for (var i = 0; i < workspace.screens.length; ++i)\n"
                                       "        print('scale ' + workspace.screens[i].devicePixelRatio);\n"),
                        &printed))
            return false;
        for (const QString &line : printed) {
            if (line != QLatin1String("scale ") + QString::number(outputScale))
                return fail(QStringLiteral("KWin's output is not at scale %1: ").arg(outputScale)
                            + printed.join(QLatin1String(", ")));
        }
        return true;
    }

    // KWin 5 enlarges X11 windows itself; KWin 6 by default gives XWayland
    // the output's pixels and leaves the scaling to X11 clients, and
    // Plasma's display settings, once the scale is set there, publish
    // Xft.dpi (96 times the scale) for them to scale by.
    bool publishKdeXftDpi()
    {
        if (!plasmaXftDpi || outputScale == 1)
            return true;
        const QSize screen = xScreenSize();
        if (screen.isEmpty())
            return fail(QStringLiteral("cannot read the size of XWayland's screen"));
        if (screen != logicalSize() * outputScale)
            return true;
        return publishXftDpi(qRound(96 * outputScale));
    }

    bool startKde()
    {
        const QSize logical = logicalSize();
        if (!writeKwinOutputConfig(logical))
            return fail(QStringLiteral("cannot write KWin's output configuration"));
        if (xClientsScale) {
            QFile config(home() + QLatin1String("/.config/kwinrc"));
            if (!config.open(QIODevice::WriteOnly)
                || config.write("[Xwayland]\nScale=" + QByteArray::number(outputScale) + '\n') < 0 || !config.flush())
                return fail(QStringLiteral("cannot write kwinrc"));
        }
        // KWin's output: a window on a private Xvfb, as large as the
        // logical output times the scale.
        outputDisplay = outputServer.start(logical * outputScale, serverEnvironment());
        if (outputDisplay.isEmpty())
            return fail(QStringLiteral("Xvfb did not start"));

        // The installed binary carries a file capability that containers
        // refuse to exec; a plain copy runs everywhere.
        const QString kwin = folder + QLatin1String("/kwin_wayland");
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), kwin)
            || !QFile::setPermissions(kwin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return fail(QStringLiteral("cannot copy kwin_wayland"));
        // KWin starts this once Wayland and XWayland's display are up, with
        // DISPLAY (and XAUTHORITY, KWin 5) of its XWayland; KWin 6 starts
        // XWayland itself with the first X client. (It splits its command
        // line at spaces, hence a script.)
        const QString ready = folder + QLatin1String("/ready.sh");
        QFile script(ready);
        if (!script.open(QIODevice::WriteOnly)
            || script.write("#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > \"$0.tmp\" && mv \"$0.tmp\" "
                            "\"$0.out\"\n")
                < 0
            || !script.flush()
            || !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return fail(QStringLiteral("cannot write the start-up script"));
        script.close();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("DISPLAY"), outputDisplay);
        // Tests may take screenshots and load scripts; print() in a KWin
        // script goes to its log.
        extra.insert(QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
        extra.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
        extra.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kwin_scripting.debug=true"));
        const QString name = QStringLiteral("wayland-0");
        compositor = &launch(QStringLiteral("kwin"), kwin,
                             {QStringLiteral("--x11-display"), outputDisplay, QStringLiteral("--xwayland"),
                              QStringLiteral("--width"), QString::number(logical.width()), QStringLiteral("--height"),
                              QString::number(logical.height()), QStringLiteral("--scale"),
                              QString::number(outputScale), QStringLiteral("--socket"), name,
                              QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts"), ready},
                             extra);
        QByteArray recorded;
        waitFor([&] {
            QFile f(ready + QLatin1String(".out"));
            if (f.open(QIODevice::ReadOnly))
                recorded = f.readAll();
            return !recorded.isEmpty() || !compositorRunning();
        });
        const QList<QByteArray> lines = recorded.split('\n');
        if (!compositorRunning() || lines.size() < 2 || !lines[0].startsWith(':'))
            return fail(QStringLiteral("kwin_wayland did not come up with XWayland"));
        wayland = name;
        x11 = QString::fromLocal8Bit(lines[0]);
        xauth = QString::fromLocal8Bit(lines[1]);
        return waitForWindowManager() && checkKwinScale() && publishKdeXftDpi();
    }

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
