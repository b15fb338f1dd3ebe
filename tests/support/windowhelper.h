#pragma once

// A helper program of the window tests, started and read by the test:
// windowsystem_helper (the path in VESKER_HELPER) shows the real window and
// its end-of-set signal, driven by commands on its standard input and
// reporting on its standard output; others report a line of their own.
#include "clientenvironment.h"
#include "scopedprocess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

class WindowHelper
{
public:
#ifdef VESKER_HELPER
    // windowsystem_helper, as the program runs outside a test; true once it
    // is ready.
    bool start(const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        return launch(QStringLiteral(VESKER_HELPER), asProgramRuns(env), arguments) && waitFor("ready");
    }
#endif

    // Any helper program, with `env` as it is given.
    bool launch(const QString &program, const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        return process.waitForStarted();
    }

    // The first line it printed, waiting up to `timeout` ms for it; empty
    // if it ended first or took longer.
    QByteArray firstLine(int timeout = 30000)
    {
        if (!QTest::qWaitFor(
                [&] {
                    out += process.readAllStandardOutput();
                    return out.contains('\n') || process.state() != QProcess::Running;
                },
                timeout)
            || !out.contains('\n'))
            return {};
        return out.left(out.indexOf('\n'));
    }

    // Whether it has reported `line`, waiting up to `timeout` ms for it.
    bool waitFor(const QByteArray &line, int timeout = 30000)
    {
        return QTest::qWaitFor(
                   [&] {
                       out += process.readAllStandardOutput();
                       return out.split('\n').contains(line) || process.state() != QProcess::Running;
                   },
                   timeout)
            && out.split('\n').contains(line);
    }

    void command(const char *line)
    {
        process.write(line);
        process.write("\n");
        process.waitForBytesWritten(5000);
    }

    QString errors()
    {
        return QString::fromLocal8Bit(process.readAllStandardError());
    }

    // Ends it as its input ends; it must exit cleanly and have said nothing
    // on stderr.
    void finish()
    {
        process.closeWriteChannel();
        QVERIFY2(process.waitForFinished(20000), "the helper did not end with its input");
        const QString err = errors();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(err));
        QCOMPARE(err, QString());
    }

    ScopedProcess process;

private:
    QByteArray out;
};
