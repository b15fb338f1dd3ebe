/*
 * Runs one program to its end, blocking the caller, and folds a failed start, a timeout and the
 * exit status into one result.
 */
#include "commandrunner.h"

#include "scopedprocess.h"

#include <QStandardPaths>

bool haveProgram(const char *name)
{
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

CommandResult runCommand(const Command &command)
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
    // A tool that reads to the end of its input, such as cat, would otherwise run until the
    // timeout.
    p.closeWriteChannel();
    // The limit counts afresh here, after the wait for the start.
    const bool ended = p.waitForFinished(command.timeoutMs);
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    if (!ended)
        result.err += command.program.toLocal8Bit() + " did not end within "
            + QByteArray::number(command.timeoutMs / 1000) + " s";
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    result.ok = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return result;
}

CommandResult runCommand(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    return runCommand(Command{program, args, env});
}
