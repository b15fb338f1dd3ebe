#pragma once

// A helper program of the window tests, started and read by the test: it
// takes commands on its standard input and reports on its standard output,
// a line each (commandinput.h). The one in VESKER_HELPER (windowsystem_helper,
// waylandactivation_helper) says "ready" first; windowchoice_helper reports
// how long its start waited for Xft.dpi, then one line once its window is
// shown.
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
    // The helper in VESKER_HELPER, as the program runs outside a test; true
    // once it is ready. nextLine() gives the lines after "ready".
    bool start(const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        if (!launch(QStringLiteral(VESKER_HELPER), asProgramRuns(env), arguments) || !waitFor("ready"))
            return false;
        taken = qMin(out.size(), (QByteArray("\n") + out).indexOf("\nready") + 6);
        return true;
    }
#endif

    // Any helper program, with `env` as it is given.
    bool launch(const QString &program, const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        return process.waitForStarted();
    }

    // The next line it printed after those taken before, waiting up to
    // `timeout` ms for it; false if it ended first or took longer.
    bool nextLine(QByteArray *line, int timeout = 30000)
    {
        const auto complete = [&] {
            out += process.readAllStandardOutput();
            return out.indexOf('\n', taken) >= 0 || process.state() != QProcess::Running;
        };
        const qsizetype end = QTest::qWaitFor(complete, timeout) ? out.indexOf('\n', taken) : -1;
        if (end < 0)
            return false;
        *line = out.mid(taken, end - taken);
        taken = end + 1;
        return true;
    }

    // What it printed that nextLine() has not taken.
    QByteArray untaken()
    {
        out += process.readAllStandardOutput();
        return out.mid(taken);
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
    qsizetype taken = 0;
};
