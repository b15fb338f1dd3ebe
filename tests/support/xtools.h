#pragma once

// The X command-line tools the window tests drive and read the server with.
// A tool that fails is reported and gives what it printed, possibly nothing:
// the caller's own checks then fail on it.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <qwindowdefs.h>

class QWidget;

QString runTool(const QString &program, const QStringList &args);

QString xdotool(const QStringList &args);

// The visible top-level window of process `pid` captioned `title`, or 0.
// Asked again until it shows, for up to `timeoutMs` (0: asked once): a
// search walks every window and fails with BadWindow when one of them is
// destroyed meanwhile (this program's own windows, for one), which
// xdotool's --sync does not survive. `env`, when given, names the X server
// to search (DISPLAY) instead of this process's.
WId findWindowOf(qint64 pid, const QString &title, int timeoutMs = 20000,
                 const QProcessEnvironment &env = QProcessEnvironment());

QString xprop(WId window, const QString &property);
QString xprop(const QWidget *w, const QString &property);
