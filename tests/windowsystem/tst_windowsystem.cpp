// Which window system the real program shows its window on, and the
// end-of-set flash as a Wayland compositor sees it: real Xvfb, sway and
// weston servers, each on private sockets.
#include "clientenvironment.h"
#include "commandrunner.h"
#include "displayservers.h"
#include "relocatedprogram.h"
#include "requireprograms.h"
#include "testmain.h"
#include "waitfor.h"
#include "windowhelper.h"
#include "xtools.h"

#include <QProcessEnvironment>

namespace {
const QString title = windowCaption;
}

class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void windowGoesWhereItWorksBest_data();
    void windowGoesWhereItWorksBest();
    void flashMarksUnfocusedWindowUrgentOnSway();
    void flashIsSilentWhereCompositorCannotActivate();
};

void TestWindowSystem::windowGoesWhereItWorksBest_data()
{
    QTest::addColumn<QString>("x");        // "server", "dead" (DISPLAY names none) or "" (unset)
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, if set
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("waylandPlugin");
    QTest::addColumn<bool>("onX");

    QTest::newRow("X server and compositor: X") << "server" << QString() << QStringList() << true << true;
    QTest::newRow("X server and compositor, no Wayland plugin: X")
        << "server" << QString() << QStringList() << false << true;
    QTest::newRow("compositor only: Wayland") << "" << QString() << QStringList() << true << false;
    QTest::newRow("compositor and a DISPLAY without server: Wayland")
        << "dead" << QString() << QStringList() << true << false;
    QTest::newRow("QT_QPA_PLATFORM=wayland beside an X server") << "server"
                                                                << "wayland" << QStringList() << true << false;
    QTest::newRow("-platform wayland beside an X server")
        << "server" << QString() << QStringList({"-platform", "wayland"}) << true << false;
    QTest::newRow("--platform xcb") << "server" << QString() << QStringList({"--platform", "xcb"}) << true << true;
}

void TestWindowSystem::windowGoesWhereItWorksBest()
{
    QFETCH(QString, x);
    QFETCH(QString, platform);
    QFETCH(QStringList, args);
    QFETCH(bool, waylandPlugin);
    QFETCH(bool, onX);
    REQUIRE_PROGRAMS("sway", "swaymsg", "Xvfb", "xdotool");

    Compositor sway(Compositor::Sway);
    QVERIFY2(sway.start(), qPrintable(sway.log()));
    XServer xserver;
    const VacantXDisplay vacant;
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", sway.socket());
    if (x == QLatin1String("server")) {
        QVERIFY2(!xserver.start().isEmpty(), qPrintable(xserver.log()));
        env.insert("DISPLAY", xserver.display());
    } else if (x == QLatin1String("dead")) {
        QVERIFY(!vacant.display().isEmpty());
        env.insert("DISPLAY", vacant.display());
    }
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);

    const ProgramWithoutWaylandPlugin copy(QStringLiteral(VESKER_PROGRAM));
    if (!waylandPlugin)
        QVERIFY(!copy.program().isEmpty());
    ScopedProcess program;
    program.setProcessEnvironment(env);
    program.start(waylandPlugin ? QStringLiteral(VESKER_PROGRAM) : copy.program(), args);
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QProcessEnvironment onXServer = env;
    onXServer.insert("DISPLAY", xserver.display());
    // The program's window on the X server, looked for once.
    const auto xWindow = [&] { return findWindowOf(program.processId(), title, 0, onXServer); };

    const auto onWayland = [&] {
        const Compositor::View view = sway.view(title);
        return view.found && view.pid == program.processId();
    };
    const auto shown = [&] { return program.state() != QProcess::Running || (onX ? xWindow() != 0 : onWayland()); };
    QVERIFY(QTest::qWaitFor(shown, 30000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.state() == QProcess::Running, qPrintable(err));
    if (onX) {
        QVERIFY2(!onWayland(), "the window is on the X server and on the compositor");
    } else if (x == QLatin1String("server")) {
        QCOMPARE(xWindow(), WId(0));
    }
    // Nothing about platform plugins that were tried and not taken.
    QVERIFY2(!err.contains(QLatin1String("platform plugin")), qPrintable(err));
}

namespace {
// What the helper gets to run on `compositor` alone.
QProcessEnvironment helperEnvironment(const Compositor &compositor)
{
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", compositor.socket());
    return env;
}

// Runs a client that presses and releases Shift on the focused window, as
// a user's key press would: the serial the compositor gives with it is what
// the activation token names.
bool pressShift(const Compositor &compositor)
{
    return runCommand(QStringLiteral("wtype"), {"-k", "Shift_L"}, helperEnvironment(compositor)).ok;
}
}

void TestWindowSystem::flashMarksUnfocusedWindowUrgentOnSway()
{
    REQUIRE_PROGRAMS("sway", "swaymsg", "wtype");
    Compositor sway(Compositor::Sway);
    QVERIFY2(sway.start(), qPrintable(sway.log()));
    WindowHelper helper;
    QVERIFY2(helper.start(helperEnvironment(sway)), qPrintable(helper.errors()));
    VERIFY_WITHIN(sway.view(title).focused, 30000);

    // The user works in the window, then in another one.
    // Now and then (seen on a busy machine) the first key of a new virtual
    // keyboard does not arrive; a user would press again.
    bool reached = false;
    for (int press = 0; press < 3 && !reached; ++press) {
        QVERIFY(pressShift(sway));
        // Pressed again only once this one is surely lost.
        reached = helper.waitFor("input", 20000);
    }
    QVERIFY2(reached, "no key press reached the window");
    helper.command("other");
    VERIFY_WITHIN(sway.view(QStringLiteral("Other")).focused, 30000);
    QVERIFY(!sway.view(title).urgent);

    // A "Test" set lasts five seconds; its end asks for attention.
    helper.command("start");
    QVERIFY2(helper.waitFor("sets 1", 20000), qPrintable(helper.errors()));
    VERIFY_WITHIN(sway.view(title).urgent, 30000);
    const Compositor::View view = sway.view(title);
    QVERIFY(!view.focused);
    QCOMPARE(view.pid, helper.process.processId());
    QVERIFY(sway.view(QStringLiteral("Other")).focused);
    helper.finish();
}

void TestWindowSystem::flashIsSilentWhereCompositorCannotActivate()
{
    REQUIRE_PROGRAMS("weston");
    Compositor weston(Compositor::Weston);
    QVERIFY2(weston.start(), qPrintable(weston.log()));
    WindowHelper helper;
    QVERIFY2(helper.start(helperEnvironment(weston)), qPrintable(helper.errors()));
    helper.command("start");
    QVERIFY2(helper.waitFor("sets 1", 20000), qPrintable(helper.errors()));
    // A second set: the first request found no activation; this one must
    // not stumble over that either.
    helper.command("start");
    QVERIFY2(helper.waitFor("sets 2", 20000), qPrintable(helper.errors()));
    QCOMPARE(helper.process.state(), QProcess::Running);
    helper.finish();
}

VESKER_TEST_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
