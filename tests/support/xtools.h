#pragma once

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The X command-line tools the window tests drive and read the server with.
// A tool that fails is reported and gives what it printed, possibly nothing:
// the caller's own checks then fail on it.
inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(20000)) {
        qWarning() << program << "could not be started:" << p.errorString();
        return {};
    }
    if (!p.waitForFinished(20000)) {
        qWarning() << program << args << "did not finish within 20 s";
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << "failed:" << p.readAllStandardError();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString xdotool(const QStringList &args)
{
    return runTool("xdotool", args);
}

// The visible top-level window of process `pid` captioned `title`, or 0.
// Asked again until it shows: a search walks every window and fails with
// BadWindow when one of them is destroyed meanwhile (this program's own
// windows, for one), which xdotool's --sync does not survive. `env`, when
// given, names the X server to search (DISPLAY) instead of this process's.
inline WId findWindowOf(qint64 pid, const QString &title, int timeoutMs = 20000,
                        const QProcessEnvironment &env = QProcessEnvironment())
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        QProcess p;
        if (!env.isEmpty())
            p.setProcessEnvironment(env);
        // --all: xdotool's default is any one of the conditions.
        p.start("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                            QLatin1Char('^') + title + QLatin1Char('$')});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            const WId found = QString::fromUtf8(p.readAllStandardOutput()).section('\n', 0, 0).toULong();
            if (found)
                return found;
        }
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    qWarning() << "no visible window" << title << "of process" << pid;
    return 0;
}

inline QString xprop(WId window, const QString &property)
{
    return runTool("xprop", {"-id", QString::number(window), property});
}

inline QString xprop(const QWidget *w, const QString &property)
{
    return xprop(w->winId(), property);
}
