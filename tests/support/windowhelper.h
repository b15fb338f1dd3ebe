#pragma once

// The helper program of the window tests (windowsystem_helper, the path in
// VESKER_HELPER): the real window and its end-of-set signal, driven by
// commands on its standard input and reporting on its standard output.
#include "clientenvironment.h"
#include "scopedprocess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

class WindowHelper
{
public:
    bool start(const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(asProgramRuns(env));
        process.start(QStringLiteral(VESKER_HELPER), arguments);
        return process.waitForStarted() && waitFor("ready");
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

    QString errors() { return QString::fromLocal8Bit(process.readAllStandardError()); }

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
