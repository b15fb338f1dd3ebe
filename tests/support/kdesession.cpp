// Kde is kwin_wayland with XWayland, its output a window on a private Xvfb
// (kdeOutputDisplay(): xdotool there is real input to KWin), 1280x800
// logical at scale 2; kwinScript() asks KWin about its windows. KWin 5
// enlarges X11 windows at scale 2; KWin 6 leaves X11 clients to scale
// themselves (see xScreenSize(), setPlasmaXftDpi()). XWayland may start
// only with the first X client (KWin 6). A plain copy of
// kwin_wayland runs, since the installed one carries a file capability
// that containers refuse to exec.

#include "desktopsession.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QStringList DesktopSession::kdePrograms()
{
    return {QStringLiteral("kwin_wayland"), QStringLiteral("Xvfb"), QStringLiteral("xdpyinfo")};
}

// KDE: runs a KWin script (JavaScript, KWin's scripting API) through
// KWin's scripting interface on the session bus and gives what it
// print()ed, a line each; false when it did not run to its end.
//   workspace.clientList()[i]: caption, resourceClass, pid, active,
//   demandsAttention, minimized, ...; workspace.activeClient.
// KWin 6 renamed these windowList() and activeWindow; both names work
// in either version (a line put first provides them, so KWin's error
// messages count one line more).
bool DesktopSession::kwinScript(const QString &source, QStringList *printed)
{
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
    if (sessionKind != Kde || !compositorRunning())
        return fail(QStringLiteral("no KWin running"));
    const QString name = QStringLiteral("vesker-script-") + QString::number(++scripts);
    const QString path = folder + QLatin1Char('/') + name + QLatin1String(".js");
    const QByteArray end = "js: " + name.toUtf8() + " end\n";
    const QByteArray error = "kwin_scripting: " + QFile::encodeName(path) + ':';
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(kwinNames + source.toUtf8() + "\nprint(\"" + name.toUtf8() + " end\");\n") < 0 || !file.flush())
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

// Plasma 5 or 6, by the KWin library installed beside Qt's.
QString DesktopSession::kdeVersion()
{
    const QDir libraries(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
    return libraries.entryList({QStringLiteral("libkwin.so.6*")}, QDir::Files).isEmpty() ? QStringLiteral("5")
                                                                                         : QStringLiteral("6");
}

// KWin 6 takes an output's scale from its saved output configuration
// only (its --scale sets the window's size alone); KWin 5 reads no such
// file and takes --scale. "X11-0" is KWin's name for its first output
// window.
bool DesktopSession::writeKwinOutputConfig(QSize logical) const
{
    QFile file(home() + QLatin1String("/.config/kwinoutputconfig.json"));
    return file.open(QIODevice::WriteOnly)
        && file.write(QStringLiteral(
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
bool DesktopSession::checkKwinScale()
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
bool DesktopSession::publishKdeXftDpi()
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

bool DesktopSession::startKde()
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
                          QString::number(logical.height()), QStringLiteral("--scale"), QString::number(outputScale),
                          QStringLiteral("--socket"), name, QStringLiteral("--no-lockscreen"),
                          QStringLiteral("--no-global-shortcuts"), ready},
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
