#pragma once

// Real desktop compositors for tests, headless, as GNOME and KDE users run
// them on Wayland with XWayland: each with its own runtime folder, home,
// sockets and session bus, every process started by the object and ended by
// process id when it goes.
//
// Gnome is plain `mutter --headless --wayland --virtual-monitor`: it starts
// XWayland at once (on the first free display, picked by mutter), is the X11
// window manager there (attention marks show in _NET_WM_STATE), offers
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
// logical at scale 2; kwinScript() asks KWin about its windows. A plain
// copy of kwin_wayland runs, since the installed one carries a file
// capability that containers refuse to exec.
//
// Every process gets its own process group, ended as a group by its id (so
// XWayland and bus-activated services go too), and SIGTERM when the test
// process dies. The object must live in the thread that called start().
// Nothing here fails a test: start() returns false and log() says why.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class DesktopSession
{
public:
    enum Kind { Gnome, Kde };

    explicit DesktopSession(Kind kind, int scale = 1)
        : sessionKind(kind), outputScale(scale == 2 ? 2 : 1)
    {
    }
    ~DesktopSession() { stop(); }
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // The compositor's programs exist (tests QSKIP when not).
    static bool installed(Kind kind)
    {
        QStringList needed{"dbus-daemon", "Xwayland", "xprop"};
        if (kind == Gnome)
            needed << "mutter" << "gdbus";
        else
            needed << "kwin_wayland" << "Xvfb";
        for (const QString &program : needed) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                return false;
        }
        return kind == Kde || QFileInfo(QString::fromLatin1(gsdXsettings)).isExecutable();
    }

    // Starts the session and waits until Wayland and X11 clients can use it
    // (the X window manager is up; under GNOME Xft.dpi is published).
    bool start()
    {
        stop();
        why.clear();
        QByteArray pattern("/tmp/vesker-desktop-XXXXXX"); // short: socket paths have a length limit
        if (!mkdtemp(pattern.data()))
            return fail(QStringLiteral("cannot make a folder below /tmp"));
        folder = QString::fromLocal8Bit(pattern);
        QDir(folder).mkpath(QStringLiteral("runtime"));
        QDir(folder).mkpath(QStringLiteral("home/.config"));
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!ensureX11SocketFolder())
            return false;

        QProcess &bus = launch(QStringLiteral("bus"), QStringLiteral("dbus-daemon"),
                               {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                "--address=unix:path=" + runtimeDir() + "/bus"}, false);
        if (!waitFor([&] { return QFile::exists(runtimeDir() + "/bus") || !running(bus); }) || !running(bus))
            return fail(QStringLiteral("the session bus did not start"));
        busAddress = "unix:path=" + runtimeDir() + "/bus";
        return sessionKind == Gnome ? startGnome() : startKde();
    }

    // Ends every process it started (and theirs), by process group id.
    void stop()
    {
        for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
            QProcess &p = *it->process;
            const pid_t group = it->pid;
            if (group <= 0)
                continue;
            if (p.state() != QProcess::NotRunning) {
                // The leader alone first: a compositor ends its XWayland
                // and removes its lock files, unless XWayland dies first.
                p.terminate();
                if (!p.waitForFinished(10000)) {
                    ::kill(-group, SIGKILL);
                    p.waitForFinished(5000);
                }
            }
            // What it started may outlive it for a moment (XWayland).
            if (!waitFor([group] { return groupMembers(group).isEmpty(); }, 5000))
                ::kill(-group, SIGKILL);
        }
        if (!processes.empty())
            lastLog = serverLogs();
        processes.clear();
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        folder.clear();
        compositor = nullptr;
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
            env.insert("WAYLAND_DISPLAY", wayland);
        if (!x11.isEmpty())
            env.insert("DISPLAY", x11);
        if (!xauth.isEmpty())
            env.insert("XAUTHORITY", xauth);
        return env;
    }

    Kind kind() const { return sessionKind; }
    int scale() const { return outputScale; }
    // Logical size of its one output.
    QSize logicalSize() const { return outputScale == 2 ? QSize(1280, 800) : QSize(1280, 1024); }
    // Socket name inside runtimeDir().
    QString waylandDisplay() const { return wayland; }
    // ":N" of its XWayland.
    QString xDisplay() const { return x11; }
    QString xAuthority() const { return xauth; }
    QString runtimeDir() const { return folder.isEmpty() ? QString() : folder + "/runtime"; }
    QString home() const { return folder.isEmpty() ? QString() : folder + "/home"; }
    QString sessionBusAddress() const { return busAddress; }
    // KDE: ":N" of the Xvfb that shows KWin's output; input sent there
    // reaches KWin as real pointer and keyboard input.
    QString kdeOutputDisplay() const { return outputDisplay; }

    // Every live process it started, descendants in their groups included.
    QList<qint64> processIds() const
    {
        QList<qint64> all;
        for (const Child &child : processes) {
            if (child.pid > 0)
                all += groupMembers(child.pid);
        }
        return all;
    }

    // Runs a program as a client of the session; true when it exits with 0.
    bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr, int timeoutMs = 20000) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(5000);
            return false;
        }
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // KDE: runs a KWin script (JavaScript, KWin's scripting API) through
    // KWin's scripting interface on the session bus and returns what it
    // print()ed, a line each; false when it did not run to its end.
    //   workspace.clientList() -> caption, resourceClass, pid, active,
    //   demandsAttention, minimized ...
    bool kwinScript(const QString &source, QStringList *printed)
    {
        if (sessionKind != Kde || !compositorRunning())
            return fail(QStringLiteral("no KWin running"));
        const QString name = "vesker-script-" + QString::number(++scripts);
        const QString path = folder + '/' + name + ".js";
        const QByteArray end = "js: " + name.toUtf8() + " end\n";
        const QByteArray error = "kwin_scripting: " + QFile::encodeName(path) + ':';
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write((source + "\nprint(\"" + name + " end\");\n").toUtf8()) < 0 || !file.flush())
            return fail("cannot write " + path);
        file.close();
        const qsizetype from = readLog(QStringLiteral("kwin")).size();
        const QStringList call{"call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting", "--method"};
        QByteArray output;
        const bool ran = run(QStringLiteral("gdbus"), call + QStringList{"org.kde.kwin.Scripting.loadScript", path, name})
            && run(QStringLiteral("gdbus"), call + QStringList{"org.kde.kwin.Scripting.start"})
            && waitFor([&] {
                   output = readLog(QStringLiteral("kwin")).mid(from);
                   return output.contains(end) || output.contains(error) || !compositorRunning();
               }, 10000)
            && output.contains(end);
        run(QStringLiteral("gdbus"), call + QStringList{"org.kde.kwin.Scripting.unloadScript", name});
        if (!ran)
            return fail("the KWin script did not run: " + QString::fromLocal8Bit(output));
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
    QString log() { return why + (folder.isEmpty() ? lastLog : serverLogs()); }

private:
    static constexpr const char *gsdXsettings = "/usr/libexec/gsd-xsettings";

    QString serverLogs() const
    {
        QString all;
        for (const QString &name : QDir(folder).entryList({"*.log"}, QDir::Files, QDir::Name)) {
            QFile f(folder + '/' + name);
            if (f.open(QIODevice::ReadOnly))
                all += "--- " + name + '\n' + QString::fromLocal8Bit(f.readAll().right(4000));
        }
        return all;
    }

    struct Child
    {
        std::unique_ptr<QProcess> process;
        pid_t pid = 0; // also its process group
    };

    bool fail(const QString &message)
    {
        why += message + '\n';
        return false;
    }

    static bool running(const QProcess &p) { return p.state() == QProcess::Running; }

    template<typename F>
    static bool waitFor(F done, int ms = 30000)
    {
        return QTest::qWaitFor(done, ms);
    }

    // Live (not zombie) processes in a process group.
    static QList<qint64> groupMembers(pid_t group)
    {
        QList<qint64> members;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // pid (comm) state ppid pgrp ...; comm may hold spaces and ')'.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields[0] != "Z" && fields[0] != "X" && fields[2].toLongLong() == group)
                members << pid;
        }
        return members;
    }

    // What the servers run with: the session's own folders, buses and
    // identity, and nothing of the caller's display, scale or buses.
    QProcessEnvironment serverEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                 "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                                 "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_WAYLAND_SHELL_INTEGRATION",
                                 "GDK_BACKEND", "GDK_SCALE", "GDK_DPI_SCALE", "DESKTOP_STARTUP_ID",
                                 "XDG_ACTIVATION_TOKEN", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                                 "XDG_SESSION_CLASS", "XDG_SEAT", "XDG_VTNR", "XDG_SESSION_ID"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        env.insert("XDG_CACHE_HOME", home() + "/.cache");
        env.insert("XDG_STATE_HOME", home() + "/.local/state");
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        // No way to the machine's system bus (logind, colord): the same
        // behaviour on every machine.
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder + "/no-system-bus");
        env.insert("XDG_SESSION_TYPE", "wayland");
        if (sessionKind == Gnome) {
            env.insert("XDG_CURRENT_DESKTOP", "GNOME");
            env.insert("XDG_SESSION_DESKTOP", "gnome");
            env.insert("DESKTOP_SESSION", "gnome");
        } else {
            env.insert("XDG_CURRENT_DESKTOP", "KDE");
            env.insert("XDG_SESSION_DESKTOP", "KDE");
            env.insert("DESKTOP_SESSION", "plasmawayland");
            env.insert("KDE_FULL_SESSION", "true");
            env.insert("KDE_SESSION_VERSION", kdeVersion());
        }
        return env;
    }

    // Starts a server with its output in NAME.log, in a process group of
    // its own that gets SIGTERM when the test process dies.
    QProcess &launch(const QString &name, const QString &program, const QStringList &args, bool withX11 = true,
                     const QProcessEnvironment &extra = {}, const QString &outputFile = {})
    {
        processes.push_back({std::make_unique<QProcess>()});
        QProcess &p = *processes.back().process;
        QProcessEnvironment env = withX11 ? environment() : serverEnvironment();
        // No accessibility bus for the servers themselves.
        env.insert("NO_AT_BRIDGE", "1");
        env.insert("GTK_A11Y", "none");
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        p.setProcessEnvironment(env);
        if (outputFile.isEmpty()) {
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.setStandardOutputFile(folder + '/' + name + ".log");
        } else {
            p.setStandardOutputFile(folder + '/' + outputFile);
            p.setStandardErrorFile(folder + '/' + name + ".log");
        }
        p.setWorkingDirectory(folder);
        const pid_t parent = getpid();
        p.setChildProcessModifier([parent] {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
        });
        p.start(program, args);
        if (p.waitForStarted(10000))
            processes.back().pid = pid_t(p.processId());
        else
            why += name + ": " + p.errorString() + '\n';
        return p;
    }

    // Plasma 5 or 6, by the KWin library installed beside Qt's.
    static QString kdeVersion()
    {
        const QDir libraries(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
        return libraries.entryList({"libkwin.so.6*"}, QDir::Files).isEmpty() ? QStringLiteral("5") : QStringLiteral("6");
    }

    QByteArray readLog(const QString &name) const
    {
        QFile f(folder + '/' + name + ".log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // XWayland's sockets live in /tmp/.X11-unix, which both compositors want
    // world-writable and sticky, as systemd-tmpfiles makes it at boot. An X
    // server that made it first under umask 022 leaves it 1755.
    bool ensureX11SocketFolder()
    {
        const QByteArray path("/tmp/.X11-unix");
        struct stat st{};
        if (lstat(path.constData(), &st) != 0) {
            if (mkdir(path.constData(), 01777) != 0 && errno != EEXIST)
                return fail(QStringLiteral("cannot make /tmp/.X11-unix"));
            if (lstat(path.constData(), &st) != 0)
                return fail(QStringLiteral("cannot read /tmp/.X11-unix"));
        }
        if ((st.st_mode & 01777) == 01777)
            return true;
        if (st.st_uid == geteuid() && chmod(path.constData(), 01777) == 0)
            return true;
        return fail(QStringLiteral("/tmp/.X11-unix is not world-writable and sticky (mode %1), and not ours to fix")
                        .arg(st.st_mode & 07777, 0, 8));
    }

    // The X window manager has claimed its XWayland's root window.
    bool waitForWindowManager()
    {
        const bool ok = waitFor([this] {
            QByteArray out;
            return !compositorRunning() || (run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out)
                                            && out.contains("window id"));
        });
        return (ok && compositorRunning()) || fail(QStringLiteral("no X window manager on ") + x11);
    }

    bool compositorRunning() const { return compositor && running(*compositor); }

    bool startGnome()
    {
        const QSize mode = outputScale == 2 ? QSize(2560, 1600) : QSize(1280, 1024);
        if (outputScale == 2 && !writeMonitorConfig(mode))
            return fail(QStringLiteral("cannot write the monitor configuration"));
        wayland = QStringLiteral("wayland-0");
        compositor = &launch(QStringLiteral("mutter"), QStringLiteral("mutter"),
                             {"--headless", "--wayland", "--virtual-monitor",
                              QString::number(mode.width()) + 'x' + QString::number(mode.height()),
                              "--wayland-display=" + wayland}, false);
        // It names the display it took once XWayland's sockets are there.
        static const QRegularExpression displayLine(QStringLiteral("Using public X11 display (:\\d+)"));
        waitFor([this] {
            const QRegularExpressionMatch m = displayLine.match(QString::fromLocal8Bit(readLog("mutter")));
            if (m.hasMatch())
                x11 = m.captured(1);
            return !compositorRunning() || (!x11.isEmpty() && QFile::exists(runtimeDir() + '/' + wayland));
        });
        if (!compositorRunning() || x11.isEmpty())
            return fail(QStringLiteral("mutter did not come up with XWayland"));
        const QStringList auth = QDir(runtimeDir()).entryList({".mutter-Xwaylandauth.*"}, QDir::Files | QDir::Hidden);
        if (auth.isEmpty())
            return fail(QStringLiteral("mutter left no XWayland authority file"));
        xauth = runtimeDir() + '/' + auth.first();
        if (!ensureGnomeScale() || !waitForWindowManager())
            return false;
        // X11 clients take the scale from Xft.dpi, which gsd-xsettings
        // derives from mutter's monitor configuration.
        QProcess &xsettings = launch(QStringLiteral("gsd-xsettings"), QString::fromLatin1(gsdXsettings), {});
        const QByteArray dpi = "Xft.dpi:\\t" + QByteArray::number(96 * outputScale) + "\\n";
        QByteArray resources;
        const bool published = waitFor([&] {
            return !running(xsettings)
                || (run(QStringLiteral("xprop"), {"-root", "RESOURCE_MANAGER"}, &resources) && resources.contains(dpi));
        });
        if (!published || !running(xsettings))
            return fail("gsd-xsettings did not publish Xft.dpi " + QString::number(96 * outputScale) + ": "
                        + QString::fromLocal8Bit(resources));
        return true;
    }

    // A saved configuration that puts the virtual monitor at the scale, so
    // that mutter starts with it.
    bool writeMonitorConfig(QSize mode) const
    {
        QFile file(home() + "/.config/monitors.xml");
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral(
                       "<monitors version=\"2\"><configuration><logicalmonitor><x>0</x><y>0</y><scale>%1</scale>"
                       "<primary>yes</primary><monitor><monitorspec><connector>Meta-0</connector>"
                       "<vendor>MetaVendor</vendor><product>MetaVirtualMonitor</product><serial>0x00</serial>"
                       "</monitorspec><mode><width>%2</width><height>%3</height><rate>60.000</rate></mode>"
                       "</monitor></logicalmonitor></configuration></monitors>\n")
                       .arg(outputScale).arg(mode.width()).arg(mode.height())
                       .toUtf8());
        return file.flush();
    }

    bool displayConfig(const QString &method, const QStringList &args, QByteArray *out) const
    {
        return run(QStringLiteral("gdbus"),
                   QStringList{"call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig", "--object-path",
                               "/org/gnome/Mutter/DisplayConfig", "--method",
                               "org.gnome.Mutter.DisplayConfig." + method} + args, out);
    }

    // The scale of the first logical monitor in a GetCurrentState answer.
    static double logicalScale(const QByteArray &state)
    {
        static const QRegularExpression logical(QStringLiteral("\\((-?\\d+), (-?\\d+), ([\\d.]+), uint32 \\d+, (true|false), \\["));
        const QRegularExpressionMatch m = logical.match(QString::fromUtf8(state));
        return m.hasMatch() ? m.captured(3).toDouble() : 0;
    }

    // Sets the scale through DisplayConfig (what GNOME Settings does) if
    // mutter did not take it from the saved configuration.
    bool ensureGnomeScale()
    {
        QByteArray state;
        if (!waitFor([&] {
                return !compositorRunning() || displayConfig(QStringLiteral("GetCurrentState"), {}, &state);
            }) || !compositorRunning())
            return fail(QStringLiteral("mutter's DisplayConfig did not answer"));
        if (qFuzzyCompare(logicalScale(state), double(outputScale)))
            return true;
        static const QRegularExpression monitor(QStringLiteral("^\\(uint32 (\\d+), \\[\\(\\('([^']+)',[^\\]]*\\], \\[\\('([^']+)'"));
        const QRegularExpressionMatch m = monitor.match(QString::fromUtf8(state));
        if (!m.hasMatch())
            return fail("cannot read mutter's monitors: " + QString::fromUtf8(state));
        const QString config = QStringLiteral("[(0, 0, %1.0, uint32 0, true, [('%2', '%3', @a{sv} {})])]")
                                   .arg(outputScale).arg(m.captured(2), m.captured(3));
        if (!displayConfig(QStringLiteral("ApplyMonitorsConfig"), {m.captured(1), "1", config, "@a{sv} {}"}, nullptr)
            || !displayConfig(QStringLiteral("GetCurrentState"), {}, &state)
            || !qFuzzyCompare(logicalScale(state), double(outputScale)))
            return fail("mutter did not take scale " + QString::number(outputScale) + ": " + QString::fromUtf8(state));
        return true;
    }

    bool startKde()
    {
        const QSize logical = logicalSize();
        // KWin's output: a window on a private Xvfb, as large as the
        // logical output times the scale.
        QProcess &xvfb = launch(QStringLiteral("xvfb"), QStringLiteral("Xvfb"),
                                {"-displayfd", "1", "-screen", "0",
                                 QString::number(logical.width() * outputScale) + 'x'
                                     + QString::number(logical.height() * outputScale) + "x24",
                                 "-nolisten", "tcp", "-noreset"}, false, {}, QStringLiteral("xvfb.display"));
        QByteArray number;
        waitFor([&] {
            QFile f(folder + "/xvfb.display");
            if (f.open(QIODevice::ReadOnly))
                number = f.readAll();
            return number.endsWith('\n') || !running(xvfb);
        });
        if (!number.endsWith('\n') || !running(xvfb))
            return fail(QStringLiteral("Xvfb did not start"));
        outputDisplay = ':' + QString::fromLatin1(number.trimmed());

        // The installed binary carries a file capability that containers
        // refuse to exec; a plain copy runs everywhere.
        const QString kwin = folder + "/kwin_wayland";
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), kwin)
            || !QFile::setPermissions(kwin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return fail(QStringLiteral("cannot copy kwin_wayland"));
        // KWin starts this once Wayland and XWayland are up, with DISPLAY
        // and XAUTHORITY of its XWayland.
        const QString ready = folder + "/ready.sh";
        QFile script(ready);
        if (!script.open(QIODevice::WriteOnly)
            || script.write("#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n") < 0
            || !script.flush()
            || !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return fail(QStringLiteral("cannot write the start-up script"));
        script.close();
        QProcessEnvironment extra;
        extra.insert("DISPLAY", outputDisplay);
        // Tests may take screenshots and load scripts; print() in a KWin
        // script goes to its log.
        extra.insert("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
        extra.insert("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1");
        extra.insert("QT_LOGGING_RULES", "kwin_scripting.debug=true");
        wayland = QStringLiteral("wayland-0");
        compositor = &launch(QStringLiteral("kwin"), kwin,
                             {"--x11-display", outputDisplay, "--xwayland", "--width", QString::number(logical.width()),
                              "--height", QString::number(logical.height()), "--scale", QString::number(outputScale),
                              "--socket", wayland, "--no-lockscreen", "--no-global-shortcuts", ready},
                             false, extra);
        QByteArray recorded;
        waitFor([&] {
            QFile f(ready + ".out");
            if (f.open(QIODevice::ReadOnly))
                recorded = f.readAll();
            return !recorded.isEmpty() || !compositorRunning();
        });
        const QList<QByteArray> lines = recorded.split('\n');
        if (!compositorRunning() || lines.size() < 2 || !lines[0].startsWith(':'))
            return fail(QStringLiteral("kwin_wayland did not come up with XWayland"));
        x11 = QString::fromLocal8Bit(lines[0]);
        xauth = QString::fromLocal8Bit(lines[1]);
        return waitForWindowManager();
    }

    Kind sessionKind;
    int outputScale;
    QString folder;
    QString why;
    QString lastLog;
    QString busAddress;
    QString wayland;
    QString x11;
    QString xauth;
    QString outputDisplay;
    QProcess *compositor = nullptr;
    int scripts = 0;
    std::vector<Child> processes;
};
