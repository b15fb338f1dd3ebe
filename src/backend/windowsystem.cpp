#include "windowsystem.h"

#include "displayprobe.h"
#include "windowchoice.h"
#include "xstartwatch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QList>
#include <QString>

#include <algorithm>

namespace {

// The platforms asked of Qt, as QT_QPA_PLATFORM spells them: a list split
// by ';', each name followed by options after ':'.
QByteArray requestedPlatform;
bool userChosePlatform = false;
QByteArray pluginPathArgument;
int xftDpiWait = 0;
// What the user is told when Qt cannot start its X11 platform.
QByteArray xFailure = "needs a graphical session (the display cannot be opened)";

// Qt reads "-name value" and "--name value".
QByteArray argumentValue(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] == '-' && arg[1] == '-')
            ++arg;
        if (qstrcmp(arg, name) == 0)
            return argv[i + 1];
    }
    return {};
}

bool requests(const QByteArray &platforms, const QByteArray &name)
{
    for (const QByteArray &entry : platforms.split(';')) {
        if (entry.split(':').constFirst().trimmed() == name)
            return true;
    }
    return false;
}

// The folders Qt loads platform plugins from, in the order it tries them.
QStringList platformPluginFolders()
{
    QStringList folders;
    if (!pluginPathArgument.isEmpty())
        folders << QString::fromLocal8Bit(pluginPathArgument);
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM_PLUGIN_PATH"))
        folders << qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    for (const QString &path : qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << path + QLatin1String("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QLatin1String("/platforms");
    return folders;
}

void leaveFrameToCompositor(const Backend::SessionOffer &offer)
{
    // Qt's Wayland client asks for the compositor's frame (xdg-decoration)
    // and draws none of its own then, but first loads its EGL buffer
    // integration (Mesa's driver and LLVM, some 55 MB) only to ask whether
    // it could. A user's own setting stays.
    if (offer.xdgDecorations && !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

// A user who names Wayland first (QT_QPA_PLATFORM=wayland, as many set for
// every Qt program) gets the compositor's frame as well, where it offers
// one: the compositor libwayland connects to is asked alone. A socket handed
// over in WAYLAND_SOCKET is Qt's to use once, and is left alone.
void leaveFrameToCompositorNamed(const QByteArray &platforms)
{
    const QByteArray first = platforms.split(';').constFirst().split(':').constFirst().trimmed();
    if (!first.startsWith("wayland") || qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")
        || qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return;
    const QByteArray name = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "wayland-0" : qgetenv("WAYLAND_DISPLAY");
    leaveFrameToCompositor(Backend::probeSession({}, name));
}

} // namespace

QByteArray Backend::windowSystemFailure()
{
    if (requests(requestedPlatform, "wayland")) {
        // The plugin with the key "wayland"; the others serve other keys.
        // Qt knows its folders only now that the application object exists
        // (a qt.conf beside the program may move them).
        const QStringList folders = platformPluginFolders();
        if (std::none_of(folders.begin(), folders.end(), [](const QString &folder) {
                return QFileInfo::exists(folder + QLatin1String("/libqwayland-generic.so"));
            }))
            return QByteArray("needs the Qt Wayland platform plugin (package qt6-wayland) to show its "
                              "window on Wayland")
                + (userChosePlatform ? "" : ", and no X server is reachable");
    }
    return xFailure;
}

int Backend::xftDpiWaitMs()
{
    return xftDpiWait;
}

void Backend::windowSystemStarted()
{
    endXStartWatch();
}

Backend::WindowSystem Backend::runningWindowSystem()
{
    if (!qGuiApp)
        return WindowSystem::None;
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("xcb"))
        return WindowSystem::X11;
    // "wayland", and "wayland-egl" and the like where the user names one
    if (name.startsWith(QLatin1String("wayland")))
        return WindowSystem::Wayland;
    return WindowSystem::None;
}

QByteArray Backend::chooseWindowSystem(int argc, char **argv)
{
    pluginPathArgument = argumentValue(argc, argv, "-platformpluginpath");
    requestedPlatform = argumentValue(argc, argv, "-platform");
    if (requestedPlatform.isEmpty())
        requestedPlatform = qgetenv("QT_QPA_PLATFORM");
    userChosePlatform = !requestedPlatform.isEmpty();
    if (userChosePlatform) {
        leaveFrameToCompositorNamed(requestedPlatform);
        return {}; // the user's choice; Qt reports what goes wrong with it
    }

    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x.isEmpty() && wayland.isEmpty())
        return "needs a graphical session (no DISPLAY or WAYLAND_DISPLAY set)";

    // With only DISPLAY there is nothing to choose: Qt's xcb platform finds
    // out itself whether the server answers, so the start costs no extra
    // connection, only a watch on Qt's. With both, both are asked.
    const QByteArray program = argc > 0 ? argv[0] : "vesker";
    const QByteArray neither = "needs a graphical session (the X display " + x
        + " cannot be opened and no Wayland compositor answers at " + wayland + ")";
    const QByteArray silentX = "needs a graphical session (the X display " + x + " does not answer";
    if (wayland.isEmpty()) {
        requestedPlatform = "xcb";
        watchXStart(program, x, silentX + ")");
    } else {
        const Backend::SessionOffer offer = Backend::probeSession(x, wayland);
        xftDpiWait = offer.xftDpiWaitMs;
        if (offer.xAnswers && offer.waylandAnswers
            && Backend::compareWindowSystems(offer) != Backend::WindowChoice::X11) {
            requestedPlatform = "wayland;xcb"; // the X server still, without Qt's Wayland plugin
            leaveFrameToCompositor(offer);
        } else if (offer.xAnswers) {
            requestedPlatform = "xcb";
        } else if (offer.waylandAnswers) {
            // Where the X server could not be asked, what Qt would choose:
            // the compositor, and the X server without the Wayland plugin.
            requestedPlatform = offer.xAsked || x.isEmpty() ? "wayland" : "wayland;xcb";
            leaveFrameToCompositor(offer);
        } else if (!offer.xAsked && !x.isEmpty()) {
            // Not asked: the X server is all that is left, and if Qt finds
            // it does not answer either, both have failed.
            requestedPlatform = "xcb";
            xFailure = neither;
            watchXStart(program, x, silentX + " and no Wayland compositor answers at " + wayland + ")");
        } else if (x.isEmpty()) {
            return "needs a graphical session (no Wayland compositor answers at WAYLAND_DISPLAY " + wayland + ")";
        } else {
            return neither;
        }
    }
    // Whether Qt finds its plugin for it shows when Qt starts.
    qputenv("QT_QPA_PLATFORM", requestedPlatform);
    return {};
}
