#pragma once

// Runs a command-line tool to its end and gives what it printed. Nothing
// here fails a test: the caller checks the result.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

bool haveProgram(const char *name);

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

CommandResult runCommand(const Command &command);
CommandResult runCommand(const QString &program, const QStringList &args, const QProcessEnvironment &env = {});
