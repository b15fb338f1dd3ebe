// The real program started where it cannot show a window: it must say so in
// one line that names what is missing, and fail, not crash.
#include "clientenvironment.h"
#include "commandrunner.h"
#include "displayservers.h"
#include "forkrefusal.h"
#include "relocatedprogram.h"
#include "requireprograms.h"
#include "scopedprocess.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <optional>
#include <sys/resource.h>

class TestNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void startWithoutDisplay_data();
    void startWithoutDisplay();
    void startWithoutWaylandPlugin_data();
    void startWithoutWaylandPlugin();
    void startWithSilentServers_data();
    void startWithSilentServers();
    void startWhereXServerCannotBeAsked_data();
    void startWhereXServerCannotBeAsked();
};

namespace {
QProcessEnvironment environment(const QString &display, const QString &wayland, bool runtimeDir)
{
    QProcessEnvironment env = withoutCallersDisplay(QProcessEnvironment::systemEnvironment());
    if (!runtimeDir)
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!display.isNull())
        env.insert(QStringLiteral("DISPLAY"), display);
    if (!wayland.isNull())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    return env;
}

// Runs the program to its end: a normal exit with the program's failure
// status, nothing on stdout and one line of its own on stderr that holds
// every one of `expected`. Its own lines start with its name; what a library
// below it prints is not the program's to test.
void expectOneLine(const QString &path, QProcessEnvironment env, const QStringList &expected, bool refuseForks = false)
{
    // In a sanitized build a finding ends the program with a status of its
    // own, never one that passes for the program's failure status.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (env.contains(QLatin1String(name)))
            env.insert(QLatin1String(name), env.value(QLatin1String(name)) + QLatin1String(":exitcode=86"));
    }
    ScopedProcess program;
    program.setProcessEnvironment(env);
    // A crash here must not leave a core file in the build tree.
    program.setChildSetup([refuseForks] {
        const rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (refuseForks && !refuseNewProcesses())
            _exit(125);
    });
    program.start(path, {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QVERIFY2(program.waitForFinished(60000), "the program kept running without a display");

    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([&](const QString &line) { return !line.startsWith(path + QLatin1String(": ")); });
    const QString seen = QStringLiteral("exit status %1, code %2, stderr:\n%3")
                             .arg(program.exitStatus() == QProcess::NormalExit ? "normal" : "crashed")
                             .arg(program.exitCode())
                             .arg(err);

    QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(seen));
    QVERIFY2(program.exitCode() == EXIT_FAILURE, qPrintable(seen));
    QCOMPARE(out, QString());
    QVERIFY2(lines.size() == 1, qPrintable(seen));
    for (const QString &part : expected)
        QVERIFY2(lines[0].contains(part), qPrintable(part + QLatin1String(" not in: ") + seen));
}
}

void TestNoDisplay::startWithoutDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("runtimeDir");
    QTest::addColumn<QStringList>("expected");

    const QString session = QStringLiteral("graphical session");
    QTest::newRow("nothing set") << QString() << QString() << true << QStringList({session, "DISPLAY"});
    QTest::newRow("empty DISPLAY") << QString("") << QString() << true << QStringList({session});
    // "vacant": a display without a server (VacantXDisplay), in `expected`
    // too.
    QTest::newRow("DISPLAY without a server")
        << QString("vacant") << QString() << true << QStringList({session, "cannot be opened"});
    QTest::newRow("WAYLAND_DISPLAY without a compositor")
        << QString() << QString("vesker-none-0") << true << QStringList({session, "vesker-none-0"});
    // The Wayland client library has its own message for this one.
    QTest::newRow("WAYLAND_DISPLAY without a compositor or XDG_RUNTIME_DIR")
        << QString() << QString("vesker-none-0") << false << QStringList({session, "vesker-none-0"});
    QTest::newRow("neither DISPLAY nor WAYLAND_DISPLAY has a server")
        << QString("vacant") << QString("vesker-none-0") << true << QStringList({session, "vacant", "vesker-none-0"});
}

void TestNoDisplay::startWithoutDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, runtimeDir);
    QFETCH(QStringList, expected);
    const VacantXDisplay vacant;
    if (display == QLatin1String("vacant")) {
        QVERIFY(!vacant.display().isEmpty());
        display = vacant.display();
        expected.replaceInStrings(QStringLiteral("vacant"), display);
    }

    expectOneLine(QStringLiteral(VESKER_PROGRAM), environment(display, wayland, runtimeDir), expected);
}

void TestNoDisplay::startWithoutWaylandPlugin_data()
{
    QTest::addColumn<QString>("display"); // "vacant": as above
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("expected");

    const QString plugin = QStringLiteral("Qt Wayland platform plugin (package qt6-wayland)");
    QTest::newRow("only a compositor") << QString() << QString() << QStringList({plugin, "no X server"});
    QTest::newRow("a compositor and a DISPLAY without a server")
        << QString("vacant") << QString() << QStringList({plugin, "no X server"});
    QTest::newRow("QT_QPA_PLATFORM=wayland") << QString() << QString("wayland") << QStringList({plugin});
}

void TestNoDisplay::startWithoutWaylandPlugin()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QStringList, expected);
    REQUIRE_PROGRAMS("weston");

    const VacantXDisplay vacant;
    if (display == QLatin1String("vacant")) {
        QVERIFY(!vacant.display().isEmpty());
        display = vacant.display();
    }
    Compositor weston(Compositor::Weston);
    QVERIFY2(weston.start(), qPrintable(weston.log()));
    const ProgramWithoutWaylandPlugin copy(QStringLiteral(VESKER_PROGRAM));
    QVERIFY(!copy.program().isEmpty());
    QProcessEnvironment env = environment(display, weston.socket(), true);
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    expectOneLine(copy.program(), env, expected);
}

namespace {
// DISPLAY for a case: "silent" a socket that never answers, "stopped" a
// stopped Xvfb, "none" a display without a server, "" unset. `server` holds
// what the display names for as long as the case needs it.
QString xDisplayFor(const QString &kind, std::optional<SilentXServer> &server, std::optional<VacantXDisplay> &vacant)
{
    if (kind == QLatin1String("none"))
        return vacant.emplace().display();
    if (kind.isEmpty())
        return {};
    server.emplace(kind == QLatin1String("stopped") ? SilentXServer::StoppedXvfb : SilentXServer::Socket);
    return server->display();
}
}

// Servers that take the connection and then never answer, as a hung or
// stopped one does: the program still ends with its line, after its own
// deadlines rather than never.
void TestNoDisplay::startWithSilentServers_data()
{
    QTest::addColumn<QString>("x");       // "silent", "stopped" (Xvfb), "none" (DISPLAY names no server) or "" (unset)
    QTest::addColumn<bool>("compositor"); // a silent WAYLAND_DISPLAY, else unset
    QTest::addColumn<QStringList>("expected");

    QTest::addColumn<int>("seconds"); // within which it ends
    const QString session = QStringLiteral("graphical session");
    const QStringList both = {session, "cannot be opened", "no Wayland compositor answers"};
    const QStringList silentX = {session, "does not answer"};
    // Seconds: the X server's second and the compositor's three where the
    // start rests on them, with room for a start on a machine with every
    // core busy (the minute expectOneLine allows is for a hang; the deadlines
    // themselves are tested where the test controls the servers'
    // timing, in tst_windowchoice); with DISPLAY alone, the twelve seconds the watch
    // gives an X server that says nothing.
    QTest::newRow("silent compositor alone")
        << QString() << true << QStringList({session, "no Wayland compositor answers"}) << 20;
    QTest::newRow("silent compositor, DISPLAY without a server") << QString("none") << true << both << 20;
    QTest::newRow("silent compositor and silent X server") << QString("silent") << true << both << 20;
    QTest::newRow("silent compositor and stopped Xvfb") << QString("stopped") << true << both << 20;
    QTest::newRow("silent X server alone") << QString("silent") << false << silentX << 40;
    QTest::newRow("stopped Xvfb alone") << QString("stopped") << false << silentX << 40;
}

void TestNoDisplay::startWithSilentServers()
{
    QFETCH(QString, x);
    QFETCH(bool, compositor);
    QFETCH(QStringList, expected);
    QFETCH(int, seconds);
    if (x == QLatin1String("stopped"))
        REQUIRE_PROGRAMS("Xvfb");

    RuntimeFolder runtime("display");
    QVERIFY(!runtime.path().isEmpty());
    SilentSocket silentCompositor;
    QString socket;
    if (compositor) {
        socket = runtime.path() + QLatin1String("/wayland-silent");
        QVERIFY(silentCompositor.listenAt(socket));
        expected << socket;
    }
    std::optional<SilentXServer> xServer;
    std::optional<VacantXDisplay> vacant;
    const QString display = xDisplayFor(x, xServer, vacant);
    QVERIFY(x.isEmpty() || !display.isEmpty());
    if (!display.isEmpty())
        expected << display;

    QElapsedTimer clock;
    clock.start();
    expectOneLine(QStringLiteral(VESKER_PROGRAM), environment(display, socket, true), expected);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(clock.elapsed() < seconds * 1000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
}

// Where the system refuses the process that asks the X server (fork fails
// with EAGAIN) and no compositor answers, Qt tries the X server: the line
// names both displays only once that has failed too, and a silent X server
// still ends the start within seconds.
void TestNoDisplay::startWhereXServerCannotBeAsked_data()
{
    QTest::addColumn<QString>("x");       // as above
    QTest::addColumn<QString>("failure"); // what the line says of the X display

    QTest::newRow("DISPLAY without a server") << QString("none") << QString(" cannot be opened");
    QTest::newRow("silent X server") << QString("silent") << QString(" does not answer");
    QTest::newRow("stopped Xvfb") << QString("stopped") << QString(" does not answer");
}

void TestNoDisplay::startWhereXServerCannotBeAsked()
{
    QFETCH(QString, x);
    QFETCH(QString, failure);
    if (x == QLatin1String("stopped"))
        REQUIRE_PROGRAMS("Xvfb");
    if (!canRefuseNewProcesses())
        QSKIP("needs seccomp filters, to make fork fail");
    RuntimeFolder runtime("display");
    QVERIFY(!runtime.path().isEmpty());
    const QString socket = runtime.path() + QLatin1String("/wayland-gone");
    std::optional<SilentXServer> xServer;
    std::optional<VacantXDisplay> vacant;
    const QString display = xDisplayFor(x, xServer, vacant);
    QVERIFY(!display.isEmpty());

    QElapsedTimer clock;
    clock.start();
    expectOneLine(QStringLiteral(VESKER_PROGRAM), environment(display, socket, true),
                  {QStringLiteral("graphical session"), display + failure,
                   QStringLiteral("no Wayland compositor answers at ") + socket},
                  true);
    if (QTest::currentTestFailed())
        return;
    // A silent X server gets the watch's twelve seconds here.
    QVERIFY2(clock.elapsed() < 40000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
}

VESKER_TEST_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
