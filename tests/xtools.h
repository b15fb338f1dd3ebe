#pragma once

#include <QDebug>
#include <QProcess>
#include <QStringList>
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

inline QString xprop(WId window, const QString &property)
{
    return runTool("xprop", {"-id", QString::number(window), property});
}

inline QString xprop(const QWidget *w, const QString &property)
{
    return xprop(w->winId(), property);
}
