#include "windowsystem.h"

#include "displayprobe.h"
#include "platformchoice.h"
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
QByteArray xFailure = Backend::PlatformChoice().xFailure;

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
    StartEnvironment environment;
    environment.userPlatform = argumentValue(argc, argv, "-platform");
    if (environment.userPlatform.isEmpty())
        environment.userPlatform = qgetenv("QT_QPA_PLATFORM");
    environment.xDisplay = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.decorationSwitchSet = qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION");
    environment.waylandSocket = qEnvironmentVariableIsSet("WAYLAND_SOCKET");
    userChosePlatform = !environment.userPlatform.isEmpty();

    const ServersToAsk ask = serversToAsk(environment);
    SessionOffer seen;
    if (!ask.x.isEmpty() || !ask.wayland.isEmpty())
        seen = probeSession(ask.x, ask.wayland, awaitsXftDpi);
    xftDpiWait = seen.xftDpiWaitMs;
    const PlatformChoice choice = choosePlatform(environment, seen);
    if (!choice.message.isEmpty())
        return choice.message;
    if (choice.leaveFrame)
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    xFailure = choice.xFailure;
    requestedPlatform = choice.platform.isEmpty() ? environment.userPlatform : choice.platform;
    // Whether Qt finds its plugin for it shows when Qt starts.
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    if (!choice.xSilence.isEmpty())
        watchXStart(argc > 0 ? argv[0] : "vesker", environment.xDisplay, choice.xSilence);
    return {};
}
