#pragma once

// Xvfb on a display it picks itself, started by the test and ended by its
// process id when the object goes.

#include "commandrunner.h"
#include "scopedprocess.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTest>

class XServer
{
public:
    // Returns the display name (":N"), or an empty string; log() then says
    // why. `env` empty: the test's own.
    QString start(QSize screen = QSize(1280, 1024), const QProcessEnvironment &env = {})
    {
        if (!env.isEmpty())
            process.setProcessEnvironment(env);
        // It writes the display it took to descriptor 1 once it takes clients.
        process.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!process.waitForStarted(10000))
            return {};
        QByteArray number;
        if (!QTest::qWaitFor(
                [&] {
                    number += process.readAllStandardOutput();
                    return number.endsWith('\n') || process.state() == QProcess::NotRunning;
                },
                20000)
            || !number.endsWith('\n'))
            return {};
        name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return name;
    }

    QString display() const { return name; }
    bool running() const { return process.state() == QProcess::Running; }
    qint64 pid() const { return process.processId(); }
    // What it printed so far; nothing if it was never started.
    QString log() { return process.isOpen() ? QString::fromLocal8Bit(process.readAllStandardError()) : QString(); }
    void stop() { process.stop(); }

private:
    ScopedProcess process;
    QString name;
};

// An X window manager has claimed the root window of the X server that
// `env` names (DISPLAY, XAUTHORITY).
inline bool windowManagerRunning(const QProcessEnvironment &env)
{
    const CommandResult result = runCommand(QStringLiteral("xprop"),
                                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, env);
    return result.ok && result.out.contains("window id");
}
