/*
 * Brings up and takes down a private desktop session: its folders, a session bus, then the GNOME
 * or KDE compositor. start() goes through stop() first, and again when the start fails, so both
 * cases end in the same empty state. prepare() adds each server to one list in start order, which
 * stop() and processIds() walk. environment() adds the display names known so far to
 * serverEnvironment(), so its result grows as the session comes up.
 */
#include "desktopsession.h"

#include "requireprograms.h"
#include "sessionbus.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool DesktopSession::start()
{
    stop();
    why.clear();
    const bool up = startSession();
    if (!up)
        stop();
    return up;
}

void DesktopSession::stop()
{
    // Last started, first ended: the bus, which startSession() starts before the compositor, goes
    // after the servers that use it.
    for (auto it = processes.rbegin(); it != processes.rend(); ++it)
        (*it)->stop();
    // KDE: the X server KWin's output is on goes after KWin.
    outputServer.stop();
    // Read while the session object still exists, as serverLogs() gives nothing without it. When
    // no process was listed, the copy from the last run stays, so stopping twice does not lose it.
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

QProcessEnvironment DesktopSession::environment() const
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

QSize DesktopSession::xScreenSize() const
{
    QByteArray out;
    static const QRegularExpression dimensions(QStringLiteral("dimensions:\\s+(\\d+)x(\\d+) pixels"));
    // "dimensions:    1280x1024 pixels" gives QSize(1280, 1024). A failed run or output without
    // such a line gives an invalid size.
    const QRegularExpressionMatch m = run(QStringLiteral("xdpyinfo"), {}, &out)
        ? dimensions.match(QString::fromLatin1(out))
        : QRegularExpressionMatch();
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

bool DesktopSession::publishXftDpi(int dpi)
{
    const QByteArray line = "Xft.dpi:\t" + QByteArray::number(dpi) + '\n';
    // The property holds a real tab, but xprop prints it as a backslash and a t, so the text
    // looked for differs from the one written.
    const QByteArray shown = "Xft.dpi:\\t" + QByteArray::number(dpi); // as xprop prints it
    QByteArray resources;
    // The value is set and then read back, so success means the server really holds it. -set
    // replaces the whole property.
    if (!run(QStringLiteral("xprop"),
             {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
              QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"), QString::fromLatin1(line)})
        || !run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("RESOURCE_MANAGER")}, &resources)
        || !resources.contains(shown))
        return fail(QStringLiteral("cannot publish Xft.dpi on the X server: ") + QString::fromLocal8Bit(resources));
    return true;
}

QList<qint64> DesktopSession::processIds() const
{
    QList<qint64> all;
    for (const auto &child : processes) {
        // prepare() lists a process before it is started, so an entry may have no id yet.
        if (child->startedProcessId() > 0)
            all += ScopedProcess::groupMembers(child->startedProcessId());
    }
    if (outputServer.running())
        all += outputServer.pid();
    return all;
}

bool DesktopSession::run(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs) const
{
    const CommandResult result = runCommand({program, args, environment(), {}, timeoutMs});
    // Filled even when the program fails, so a caller can show what it printed.
    if (out)
        *out = result.out;
    return result.ok;
}

bool DesktopSession::fail(const QString &message)
{
    // Messages add up, so the first cause stays above what followed from it. The result is false
    // in every case, which lets callers return it directly.
    why += message + QLatin1Char('\n');
    return false;
}

QByteArray DesktopSession::readLog(const QString &name) const
{
    QFile f(folder + QLatin1Char('/') + name + QLatin1String(".log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ScopedProcess &DesktopSession::prepare(const QString &name, const QProcessEnvironment &extra)
{
    // The list holds pointers, so the reference returned here stays valid when a later server
    // makes the vector grow.
    processes.push_back(std::make_unique<ScopedProcess>(ScopedProcess::Group::Own));
    ScopedProcess &p = *processes.back();
    // Starts from the client environment so that a server prepared after the compositor gets the
    // display names set by then; the two KDE marks come out again.
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("KDE_FULL_SESSION"));
    env.remove(QStringLiteral("KDE_SESSION_VERSION"));
    // No accessibility bus for the servers themselves.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    // Applied last, so a caller's value wins over anything set above.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // QProcess reads these settings when it starts, so they must be in place before start(). With
    // the channels merged, errors land in the same log.
    p.setStandardOutputFile(folder + QLatin1Char('/') + name + QLatin1String(".log"));
    p.setWorkingDirectory(folder);
    return p;
}

ScopedProcess &DesktopSession::launch(const QString &name, const QString &program, const QStringList &args,
                                      const QProcessEnvironment &extra)
{
    ScopedProcess &p = prepare(name, extra);
    p.start(program, args);
    // A failed start is only noted in the message; the process is returned all the same, so the
    // caller has to check its state.
    if (!p.waitForStarted(10000))
        fail(name + QLatin1String(": ") + p.errorString());
    return p;
}

bool DesktopSession::ensureX11SocketFolder()
{
    const char *path = "/tmp/.X11-unix";
    struct stat st
    {
    };
    if (lstat(path, &st) != 0) {
        // Another process may make the folder between the two calls; EEXIST is therefore no
        // failure, and the second lstat reads what is there now.
        if (mkdir(path, 01777) != 0 && errno != EEXIST)
            return fail(QStringLiteral("cannot make /tmp/.X11-unix"));
        if (lstat(path, &st) != 0)
            return fail(QStringLiteral("cannot read /tmp/.X11-unix"));
    }
    // mkdir's mode is cut by the umask: 01777 under 022 gives 1755. A folder made just above can
    // thus fail this check and get its full mode from the chmod below.
    if ((st.st_mode & 01777) == 01777)
        return true;
    if (st.st_uid == geteuid() && chmod(path, 01777) == 0)
        return true;
    // Printed in base 8, so the mode reads as 1755 and not as 1005.
    return fail(QStringLiteral("/tmp/.X11-unix is not world-writable and sticky (mode %1), and not ours to fix")
                    .arg(st.st_mode & 07777, 0, 8));
}

bool DesktopSession::startSession()
{
    // The folder comes first because the runtime and home paths, the logs and the servers' working
    // directory all lie in it.
    session = std::make_unique<RuntimeFolder>("desktop");
    folder = session->path();
    if (folder.isEmpty())
        return fail(QStringLiteral("cannot make a folder below /tmp"));
    if (!session->makePrivate(QStringLiteral("runtime")) || !QDir(folder).mkpath(QStringLiteral("home/.config")))
        return fail(QStringLiteral("cannot make the session's folders in ") + folder);
    if (!ensureX11SocketFolder())
        return false;

    // The bus is prepared while the address is still empty. Servers prepared later pick the
    // address up through serverEnvironment(), so the compositor must not be prepared before this.
    busAddress = startSessionBus(prepare(QStringLiteral("bus")), runtimeDir() + QLatin1String("/bus"),
                                 BusServices::OnRequest);
    if (busAddress.isEmpty())
        return fail(QStringLiteral("the session bus did not start"));
    return sessionKind == Gnome ? startGnome() : startKde();
}

bool DesktopSession::waitForWindowManager()
{
    // The wait also ends when the compositor dies, so a crash does not cost the full 30 seconds. A
    // true result alone therefore does not prove a window manager, and the next line checks the
    // compositor again.
    const bool ok = waitFor([this] { return !compositorRunning() || windowManagerRunning(environment()); });
    return (ok && compositorRunning()) || fail(QStringLiteral("no X window manager on ") + x11);
}

QString DesktopSession::missingPrograms(Kind kind)
{
    QStringList programs{QStringLiteral("dbus-daemon"), QStringLiteral("Xwayland"), QStringLiteral("xprop"),
                         QStringLiteral("gdbus")};
    programs += kind == Gnome ? gnomePrograms() : kdePrograms();
    return requirePrograms(programs);
}

QProcessEnvironment DesktopSession::serverEnvironment() const
{
    QProcessEnvironment env = withoutCallersDisplay(QProcessEnvironment::systemEnvironment());
    // These describe the caller's own login session and seat. environment() puts the two KDE marks
    // back for clients of a KDE session.
    for (const char *name :
         {"KDE_FULL_SESSION", "KDE_SESSION_VERSION", "XDG_SESSION_CLASS", "XDG_SEAT", "XDG_VTNR", "XDG_SESSION_ID"})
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
