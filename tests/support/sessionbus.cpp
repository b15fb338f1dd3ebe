/*
 * Starts a dbus-daemon on the caller's socket, with either the standard session configuration or a
 * small one written beside the socket, and waits for the socket to appear. An empty result can
 * leave the daemon running, so the caller ends the process in that case too.
 */
#include "sessionbus.h"

#include <QFile>
#include <QTest>

QString startSessionBus(QProcess &process, const QString &socket, BusServices services)
{
    QStringList args{QStringLiteral("--nofork"), QStringLiteral("--nopidfile")};
    if (services == BusServices::OnRequest) {
        args << QStringLiteral("--session") << QStringLiteral("--address=unix:path=") + socket;
    } else {
        // This configuration names no service directories, so the daemon knows of nothing it could
        // start on request.
        const QString config = socket + QLatin1String(".conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(
                   QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                                  "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig>\n  <type>session</type>\n  <listen>unix:path=%1</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
                                  "</busconfig>\n")
                       .arg(socket.toHtmlEscaped())
                       .toUtf8())
                < 0
            || !file.flush())
            return {};
        args << QStringLiteral("--config-file=") + config;
    }
    process.start(QStringLiteral("dbus-daemon"), args);
    if (!process.waitForStarted(10000))
        return {};
    const auto running = [&process] { return process.state() == QProcess::Running; };
    // The wait also ends when the daemon exits, so a failed start is not waited out. The state is
    // asked again afterwards, as a socket file may outlast its daemon.
    if (!QTest::qWaitFor([&] { return QFile::exists(socket) || !running(); }, 30000) || !running())
        return {};
    return QStringLiteral("unix:path=") + socket;
}
