#pragma once

// Runs a command-line tool to its end and gives what it printed. Nothing
// here fails a test: the caller checks the result.

#include "scopedprocess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

inline bool haveProgram(const char *name)
{
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

struct CommandResult
{
    bool ok = false; // started, ended in time, exit code 0
    QByteArray out;
    QByteArray err;

    QString text() const { return QString::fromUtf8(out); }
    // What to show for a failure.
    QString why() const { return QString::fromLocal8Bit(err); }
};

struct Command
{
    QString program;
    QStringList args;
    QProcessEnvironment env = {}; // empty: the test's own
    QByteArray input = {};        // on its standard input, then end of file
    int timeoutMs = 20000;
};

inline CommandResult runCommand(const Command &command)
{
    CommandResult result;
    ScopedProcess p;
    if (!command.env.isEmpty())
        p.setProcessEnvironment(command.env);
    p.start(command.program, command.args);
    if (!p.waitForStarted(command.timeoutMs)) {
        result.err = (command.program + QLatin1String(" could not be started: ") + p.errorString()).toLocal8Bit();
        return result;
    }
    if (!command.input.isEmpty())
        p.write(command.input);
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(command.timeoutMs);
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    if (!ended)
        result.err += command.program.toLocal8Bit() + " did not end within "
            + QByteArray::number(command.timeoutMs / 1000) + " s";
    result.ok = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return result;
}

inline CommandResult runCommand(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    return runCommand(Command{program, args, env});
}
