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

#include "desktopsession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
constexpr const char *gnomeSettingsDaemon = "/usr/libexec/gsd-xsettings";
}

QStringList DesktopSession::gnomePrograms()
{
    return {QStringLiteral("mutter"), QLatin1String(gnomeSettingsDaemon)};
}

bool DesktopSession::startGnome()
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
        const QRegularExpressionMatch m = displayLine.match(QString::fromLocal8Bit(readLog(QStringLiteral("mutter"))));
        if (m.hasMatch())
            display = m.captured(1);
        return !compositorRunning() || (!display.isEmpty() && QFile::exists(runtimeDir() + QLatin1Char('/') + name));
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
    QProcess &xsettings = launch(QStringLiteral("gsd-xsettings"), QLatin1String(gnomeSettingsDaemon), {});
    const QByteArray dpi = "Xft.dpi:\\t" + QByteArray::number(96 * outputScale) + "\\n"; // as xprop prints it
    QByteArray resources;
    const bool published = waitFor([&] {
        return !running(xsettings)
            || (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("RESOURCE_MANAGER")}, &resources)
                && resources.contains(dpi));
    });
    if (!published || !running(xsettings))
        return fail(QStringLiteral("gsd-xsettings did not publish Xft.dpi %1: ").arg(96 * outputScale)
                    + QString::fromLocal8Bit(resources));
    return true;
}

// A saved configuration that puts the virtual monitor at the scale, so
// that mutter starts with it.
bool DesktopSession::writeMonitorConfig(QSize mode) const
{
    QFile file(home() + QLatin1String("/.config/monitors.xml"));
    return file.open(QIODevice::WriteOnly)
        && file.write(QStringLiteral("<monitors version=\"2\"><configuration><logicalmonitor><x>0</x><y>0</y>"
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

bool DesktopSession::displayConfig(const QString &method, const QStringList &args, QByteArray *out) const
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
double DesktopSession::logicalScale(const QByteArray &state)
{
    static const QRegularExpression logical(
        QStringLiteral("\\((-?\\d+), (-?\\d+), ([\\d.]+), uint32 \\d+, (true|false), \\["));
    const QRegularExpressionMatch m = logical.match(QString::fromUtf8(state));
    return m.hasMatch() ? m.captured(3).toDouble() : 0;
}

// Sets the scale through DisplayConfig (as GNOME Settings does) where
// mutter did not take it from the saved configuration.
bool DesktopSession::ensureGnomeScale()
{
    QByteArray state;
    if (!waitFor([&] { return !compositorRunning() || displayConfig(QStringLiteral("GetCurrentState"), {}, &state); })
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
