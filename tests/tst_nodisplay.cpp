// The real program started where it cannot show a window: it must say so in
// one line and fail, not crash.
#include "testmain.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

// Each data row gives one pair of display variables, from which the test builds the child's
// environment; it then runs the program to its end and judges exit status, exit code and both
// output streams. A null string in a row means the variable stays unset, an empty one that it is
// set to nothing.
class TestNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void startWithoutDisplay_data();
    void startWithoutDisplay();
};

void TestNoDisplay::startWithoutDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");

    QTest::newRow("nothing set") << QString() << QString();
    QTest::newRow("empty DISPLAY") << QString("") << QString();
    QTest::newRow("DISPLAY without a server") << QString(":999") << QString();
    QTest::newRow("WAYLAND_DISPLAY without a compositor") << QString() << QString("vesker-none-0");
}

void TestNoDisplay::startWithoutDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as offscreen would let the program start without any
    // display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    if (!display.isNull())
        env.insert(QStringLiteral("DISPLAY"), display);
    if (!wayland.isNull())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);

    QProcess program;
    program.setProcessEnvironment(env);
    // A crash here must not leave a core file in the build tree.
    program.setChildProcessModifier([] {
        // Runs in the child between fork and exec; the limit survives the exec, and the test's own
        // stays as it was.
        const rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
    program.start(QStringLiteral(VESKER_PROGRAM), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QVERIFY2(program.waitForFinished(60000), "the program kept running without a display");

    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // Without SkipEmptyParts the newline ending "message\n" would yield a second, empty entry.
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The stderr text goes in last, so a "%1" within it is not taken for a placeholder.
    const QString seen = QStringLiteral("exit status %1, code %2, stderr:\n%3")
                             .arg(program.exitStatus() == QProcess::NormalExit ? "normal" : "crashed")
                             .arg(program.exitCode())
                             .arg(err);

    QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(seen));
    QVERIFY2(program.exitCode() != 0, qPrintable(seen));
    QCOMPARE(out, QString());
    // Also guards lines[0] below, since a failed check returns.
    QVERIFY2(lines.size() == 1, qPrintable(seen));
    QVERIFY2(lines[0].contains(QLatin1String("graphical session")), qPrintable(seen));
}

VESKER_TEST_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
