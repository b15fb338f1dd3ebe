#pragma once

// A helper program of the window tests, started and read by the test: it
// takes commands on its standard input and reports on its standard output,
// a line each (commandinput.h). The one in VESKER_HELPER (windowsystem_helper,
// waylandactivation_helper) says "ready" first; windowchoice_helper reports
// how long its start waited for Xft.dpi, then one line once its window is
// shown.
#include "scopedprocess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class WindowHelper
{
public:
#ifdef VESKER_HELPER
    // The helper in VESKER_HELPER (below).
    bool start(const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        return start(QStringLiteral(VESKER_HELPER), env, arguments);
    }
#endif
    // A helper that says "ready", as the program runs outside a test; true
    // once it is ready. nextLine() gives the lines after "ready".
    bool start(const QString &program, const QProcessEnvironment &env, const QStringList &arguments = {});

    // Any helper program, with `env` as it is given.
    bool launch(const QString &program, const QProcessEnvironment &env, const QStringList &arguments = {});

    // The next line it printed after those taken before, waiting up to
    // `timeout` ms for it; false if it ended first or took longer.
    bool nextLine(QByteArray *line, int timeout = 30000);

    // What it printed that nextLine() has not taken.
    QByteArray untaken();

    // Whether it has reported `line`, waiting up to `timeout` ms for it.
    bool waitFor(const QByteArray &line, int timeout = 30000);

    void command(const char *line);

    QString errors();

    // Ends it as its input ends; it must exit cleanly and have said nothing
    // on stderr.
    void finish();

    ScopedProcess process;

private:
    QByteArray out;
    qsizetype taken = 0;
};
