/*
 * Talks to a helper process by lines. Everything read from its standard output is appended to out
 * and stays there; taken marks how far nextLine() has got. waitFor() searches the whole of out and
 * leaves taken alone, so the two can be mixed.
 */
#include "windowhelper.h"

#include "clientenvironment.h"

#include <QTest>

bool WindowHelper::start(const QString &program, const QProcessEnvironment &env, const QStringList &arguments)
{
    if (!launch(program, asProgramRuns(env), arguments) || !waitFor("ready"))
        return false;
    // The newline put in front lets a "ready" at the very start match, and shifts positions by
    // one: for "log\nready\n" the match is at 4, and 4 + 6 = 10 is just past the line in out.
    taken = qMin(out.size(), (QByteArray("\n") + out).indexOf("\nready") + 6);
    return true;
}

bool WindowHelper::launch(const QString &program, const QProcessEnvironment &env, const QStringList &arguments)
{
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    return process.waitForStarted();
}

bool WindowHelper::nextLine(QByteArray *line, int timeout)
{
    const auto complete = [&] {
        out += process.readAllStandardOutput();
        return out.indexOf('\n', taken) >= 0 || process.state() != QProcess::Running;
    };
    // The wait also ends when the helper does, so the newline is looked for again: complete lines
    // left by an ended helper are still given.
    const qsizetype end = QTest::qWaitFor(complete, timeout) ? out.indexOf('\n', taken) : -1;
    if (end < 0)
        return false;
    *line = out.mid(taken, end - taken);
    taken = end + 1;
    return true;
}

QByteArray WindowHelper::untaken()
{
    out += process.readAllStandardOutput();
    return out.mid(taken);
}

bool WindowHelper::waitFor(const QByteArray &line, int timeout)
{
    return QTest::qWaitFor(
               [&] {
                   out += process.readAllStandardOutput();
                   // Lines that nextLine() has taken count too, so a report made before this call
                   // is found at once.
                   return out.split('\n').contains(line) || process.state() != QProcess::Running;
               },
               timeout)
        && out.split('\n').contains(line);
}

void WindowHelper::command(const char *line)
{
    process.write(line);
    process.write("\n");
    process.waitForBytesWritten(5000);
}

QString WindowHelper::errors()
{
    // Reading empties the buffer, so finish() checks only what no earlier call has returned.
    return QString::fromLocal8Bit(process.readAllStandardError());
}

void WindowHelper::finish()
{
    process.closeWriteChannel();
    QVERIFY2(process.waitForFinished(20000), "the helper did not end with its input");
    const QString err = errors();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(err));
    QCOMPARE(err, QString());
}
