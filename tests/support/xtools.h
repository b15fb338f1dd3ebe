#pragma once

#include "commandrunner.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The X command-line tools the window tests drive and read the server with.
// A tool that fails is reported and gives what it printed, possibly nothing:
// the caller's own checks then fail on it.
inline QString runTool(const QString &program, const QStringList &args)
{
    const CommandResult result = runCommand(program, args);
    if (!result.ok)
        qWarning() << program << args << "failed:" << result.why();
    return result.text();
}

inline QString xdotool(const QStringList &args)
{
    return runTool("xdotool", args);
}

// The visible top-level window of process `pid` captioned `title`, or 0.
// Asked again until it shows, for up to `timeoutMs` (0: asked once): a
// search walks every window and fails with BadWindow when one of them is
// destroyed meanwhile (this program's own windows, for one), which
// xdotool's --sync does not survive. `env`, when given, names the X server
// to search (DISPLAY) instead of this process's.
inline WId findWindowOf(qint64 pid, const QString &title, int timeoutMs = 20000,
                        const QProcessEnvironment &env = QProcessEnvironment())
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // --all: xdotool's default is any one of the conditions.
        const CommandResult search = runCommand(QStringLiteral("xdotool"),
                                                {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                                                 "--name", QLatin1Char('^') + title + QLatin1Char('$')},
                                                env);
        const WId found = search.ok ? search.text().section('\n', 0, 0).toULong() : 0;
        if (found || deadline.hasExpired())
            return found;
        QTest::qWait(50);
    }
}

inline QString xprop(WId window, const QString &property)
{
    return runTool("xprop", {"-id", QString::number(window), property});
}

inline QString xprop(const QWidget *w, const QString &property)
{
    return xprop(w->winId(), property);
}
