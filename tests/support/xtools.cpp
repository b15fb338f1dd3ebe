/*
 * Runs xdotool and xprop as child processes and returns their text; findWindowOf() repeats its
 * search until a window shows or the time is up.
 */
#include "xtools.h"

#include "commandrunner.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QTest>
#include <QWidget>

QString runTool(const QString &program, const QStringList &args)
{
    const CommandResult result = runCommand(program, args);
    if (!result.ok)
        qWarning() << program << args << "failed:" << result.why();
    return result.text();
}

QString xdotool(const QStringList &args)
{
    return runTool("xdotool", args);
}

WId findWindowOf(qint64 pid, const QString &title, int timeoutMs, const QProcessEnvironment &env)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // --all: xdotool's default is any one of the conditions.
        const CommandResult search = runCommand(QStringLiteral("xdotool"),
                                                {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                                                 "--name", QLatin1Char('^') + title + QLatin1Char('$')},
                                                env);
        // A failed search counts as nothing found and is tried again. Of several matches the first
        // line is taken; empty text converts to 0.
        const WId found = search.ok ? search.text().section('\n', 0, 0).toULong() : 0;
        // Checked after the search, so a timeout of 0 still searches once.
        if (found || deadline.hasExpired())
            return found;
        // Events are handled during the wait, so this process's own windows can go on to show.
        QTest::qWait(50);
    }
}

QString xprop(WId window, const QString &property)
{
    return runTool("xprop", {"-id", QString::number(window), property});
}

QString xprop(const QWidget *w, const QString &property)
{
    return xprop(w->winId(), property);
}
