#pragma once

// Xvfb on a display it picks itself, started by the test and ended by its
// process id when the object goes.

#include "scopedprocess.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>

class XServer
{
public:
    // Returns the display name (":N"), or an empty string; log() then says
    // why. `env` empty: the test's own.
    QString start(QSize screen = QSize(1280, 1024), const QProcessEnvironment &env = {});

    QString display() const { return name; }
    bool running() const { return process.state() == QProcess::Running; }
    qint64 pid() const { return process.processId(); }
    // What it printed so far; nothing if it was never started.
    QString log();
    void stop() { process.stop(); }

private:
    ScopedProcess process;
    QString name;
};

// An X window manager has claimed the root window of the X server that
// `env` names (DISPLAY, XAUTHORITY).
bool windowManagerRunning(const QProcessEnvironment &env);
