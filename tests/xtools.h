#pragma once

#include <QDebug>
#include <QProcess>
#include <QStringList>
#include <QWidget>

// The X command-line tools the window tests drive and read the server with.
inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        qWarning() << program << args << "failed:" << p.readAllStandardError();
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
