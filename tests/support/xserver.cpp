/*
 * Starts Xvfb and learns its display from what it prints, and asks xprop whether a window manager
 * has announced itself on the root window.
 */
#include "xserver.h"

#include "commandrunner.h"

#include <QTest>

QString XServer::start(QSize screen, const QProcessEnvironment &env)
{
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    // It writes the display it took to descriptor 1 once it takes clients.
    process.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!process.waitForStarted(10000))
        return {};
    QByteArray number;
    // The number may come in pieces, so only the newline makes it complete: "99\n" becomes ":99".
    // A server that exits ends the wait early, and the second check then tells that from success.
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

QString XServer::log()
{
    return process.isOpen() ? QString::fromLocal8Bit(process.readAllStandardError()) : QString();
}

bool windowManagerRunning(const QProcessEnvironment &env)
{
    const CommandResult result = runCommand(QStringLiteral("xprop"),
                                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, env);
    // xprop also succeeds when the property is absent, so its exit status alone does not answer
    // the question.
    return result.ok && result.out.contains("window id");
}
