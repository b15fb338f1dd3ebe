// The end-of-set mark as GNOME's and KDE's compositors keep it: headless
// mutter and KWin, each with XWayland, started on private sockets. The real
// window (its helper program) ends a set while another window has the focus;
// the mark must outlast the flash and go when the window is activated. On X11
// the compositor publishes the mark in _NET_WM_STATE, and the window carries
// the urgency hint beside it; on native Wayland KWin tells its scripts,
// mutter tells no one (what shows there is that the focus stays), and the
// user's real clicks and keys in another program go through the compositor's
// input. And the launch feedback of a program started with an X11 startup id:
// on native Wayland, as GNOME Shell starts it, mutter ends the launch once
// the window asks for activation with that id, and says so on its X server;
// on X11 under KWin nobody but the program ends it (KWin sends no "remove" of
// its own), and KDE's listeners stop their feedback on the program's
// "remove". Given both an activation token and a startup id on Wayland, the
// program uses the token; one the request cannot carry is dropped, as if it
// had not been given.
#include "commandrunner.h"
#include "desktopsession.h"
#include "remotedesktop.h"
#include "startupmessages.h"
#include "testmain.h"
#include "windowfocus.h"
#include "windowhelper.h"
#include "xclient.h"
#include "xtools.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QRect>

class TestDesktopAttention : public QObject
{
    Q_OBJECT

private slots:
    void markLastsUntilActivated_data();
    void markLastsUntilActivated();
    void launchFeedbackEnds_data();
    void launchFeedbackEnds();
    void waylandLaunchTakesTheToken_data();
    void waylandLaunchTakesTheToken();
};

namespace {
// The X tools and requests of this test go to the session's XWayland.
void useSessionX(const DesktopSession &session)
{
    const QProcessEnvironment env = session.environment();
    for (const char *name : {"DISPLAY", "XAUTHORITY"}) {
        if (env.contains(name))
            qputenv(name, env.value(name).toLocal8Bit());
        else
            qunsetenv(name);
    }
}

// Both marks, as the program sets and clears them together: the window
// manager's state and the window's urgency hint.
bool x11Marked(const XClient &x, WId window)
{
    return xprop(window, "_NET_WM_STATE").contains("_NET_WM_STATE_DEMANDS_ATTENTION") && x.urgencyHint(window);
}

bool x11Unmarked(const XClient &x, WId window)
{
    return !xprop(window, "_NET_WM_STATE").contains("_NET_WM_STATE_DEMANDS_ATTENTION") && !x.urgencyHint(window);
}

// KWin's view of the window captioned `caption`: "attention A active B",
// or empty when KWin does not know it.
QString kwinView(DesktopSession &session, const QString &caption)
{
    QStringList printed;
    const QString script = QStringLiteral(
                               "var all = workspace.clientList();\n"
                               "for (var i = 0; i < all.length; ++i)\n"
                               "    if (all[i].caption == '%1')\n"
                               "        print('attention ' + all[i].demandsAttention + ' active ' + all[i].active);\n")
                               .arg(caption);
    if (!session.kwinScript(script, &printed) || printed.isEmpty())
        return QString();
    return printed.first();
}

// Where KWin has the window captioned `caption`, frame included, in the
// output's logical pixels; empty while it has none.
QRect kwinFrame(DesktopSession &session, const QString &caption)
{
    QStringList printed;
    const QString script = QStringLiteral("var all = workspace.clientList();\n"
                                          "for (var i = 0; i < all.length; ++i)\n"
                                          "    if (all[i].caption == '%1') { var g = all[i].frameGeometry;\n"
                                          "        print(g.x + ' ' + g.y + ' ' + g.width + ' ' + g.height); }\n")
                               .arg(caption);
    if (!session.kwinScript(script, &printed) || printed.size() != 1)
        return {};
    const QStringList numbers = printed.first().split(QLatin1Char(' '));
    return numbers.size() == 4 ? QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt())
                               : QRect();
}

// Moves the window captioned `caption` to `to` (its frame's corner), as a
// user's drag would, without activating it.
bool kwinMove(DesktopSession &session, const QString &caption, QPoint to)
{
    // KWin 5 takes its own rectangle back, changed; KWin 6 takes a plain
    // object and leaves the rectangle it gives unchanged.
    const QString script = QStringLiteral("var all = workspace.clientList();\n"
                                          "for (var i = 0; i < all.length; ++i)\n"
                                          "    if (all[i].caption == '%1') { var g = all[i].frameGeometry;\n"
                                          "        try { all[i].frameGeometry = {x: %2, y: %3, width: g.width,"
                                          " height: g.height}; } catch (e) {}\n"
                                          "        if (all[i].frameGeometry.x != %2 || all[i].frameGeometry.y != %3)"
                                          " { g.x = %2; g.y = %3; all[i].frameGeometry = g; } }\n")
                               .arg(caption)
                               .arg(to.x())
                               .arg(to.y());
    return session.kwinScript(script);
}

// Real input to KWin: xdotool on the X server that shows KWin's output,
// whose window fills that server's screen from its origin (scale 1).
bool kwinInput(const DesktopSession &session, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), session.kdeOutputDisplay());
    const CommandResult result = runCommand(QStringLiteral("xdotool"), args, env);
    if (!result.ok)
        qWarning() << "xdotool" << args << "failed:" << result.why();
    return result.ok;
}

bool kwinClick(const DesktopSession &session, QPoint at)
{
    return kwinInput(session, {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Whether the helper's window has the focus, as the window system told it:
// "active true" or "active false", empty when it does not answer.
QByteArray activeState(WindowHelper &helper)
{
    helper.command("active");
    QByteArray line;
    while (helper.nextLine(&line, 20000)) {
        if (line.startsWith("active "))
            return line;
    }
    return {};
}

// mutter with a separate Other client the user clicks and types in through
// mutter's own input (its remote-desktop devices), while the timer ends a
// set. Plain mutter tells no one outside of a Wayland window's mark; what
// shows is where the focus is, which the two clients say.
void markOnMutter(DesktopSession &session, WindowHelper &timer, const QProcessEnvironment &env, bool pointerOver)
{
    WindowHelper other;
    QVERIFY2(other.start(env, {QStringLiteral("--other")}), qPrintable(other.errors() + session.log()));
    RemoteDesktopInput input(session.sessionBusAddress());
    QVERIFY2(input.usable(), qPrintable(input.error() + session.log()));
    // Both centred (center-new-windows), Other above: its centre is Other's,
    // and 100 px below it only the taller timer is.
    const QSize screen = session.logicalSize();
    const QPoint inOther(screen.width() / 2, screen.height() / 2);
    const QPoint inTimer = inOther + QPoint(0, 100);
    // Qt takes up the seat's pointer only as mutter announces it, with its
    // first virtual device: moved again until Other has seen it enter.
    QDeadlineTimer entering(30000);
    do
        QVERIFY2(input.moveTo(inOther + QPoint(1, 1), screen) && input.moveTo(inOther, screen),
                 qPrintable(input.error()));
    while (!other.waitFor("pointer", 1000) && !entering.hasExpired());
    QVERIFY2(other.waitFor("pointer", 0),
             qPrintable("Other not under the pointer (not centred?): " + other.errors() + session.log()));
    QVERIFY(input.click());
    QVERIFY2(other.waitFor("input"), qPrintable(other.errors() + session.log()));
    // Qt may not have taken up the seat's keyboard yet, which mutter
    // announces with its virtual one: typed again until Other has its key.
    QDeadlineTimer typing(30000);
    do
        QVERIFY(input.key(30)); // KEY_A
    while (!other.waitFor("key", 1000) && !typing.hasExpired());
    QVERIFY2(other.waitFor("key", 0), qPrintable(other.errors() + session.log()));
    QTRY_COMPARE_WITH_TIMEOUT(activeState(other), QByteArray("active true"), 20000);
    QCOMPARE(activeState(timer), QByteArray("active false"));
    if (pointerOver) {
        QVERIFY(input.moveTo(inTimer, screen));
        QVERIFY2(timer.waitFor("pointer"), qPrintable(timer.errors() + session.log()));
    }

    timer.command("start");
    QVERIFY2(timer.waitFor("sets 1"), qPrintable(session.log()));
    // Nothing shows the request's answer: a span past the set's end, longer
    // than KWin took to act on a token it granted (4.8 s).
    QTest::qWait(6000);
    QCOMPARE(activeState(timer), QByteArray("active false"));
    QCOMPARE(activeState(other), QByteArray("active true"));

    // A click on it, as the user comes back to it.
    QVERIFY(input.moveTo(inTimer, screen) && input.click());
    QTRY_COMPARE_WITH_TIMEOUT(activeState(timer), QByteArray("active true"), 10000);
    QCOMPARE(activeState(other), QByteArray("active false"));
    QCOMPARE(other.process.state(), QProcess::Running);
}
}

void TestDesktopAttention::markLastsUntilActivated_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("pointerOver"); // Wayland: the pointer moved onto the timer after the user's input

    QTest::newRow("GNOME, X11") << int(DesktopSession::Gnome) << "xcb" << false;
    QTest::newRow("KDE, X11") << int(DesktopSession::Kde) << "xcb" << false;
    // KWin grants a token that names an input serial at least as new as
    // the user's last press, and a granted token activates: a pointer that
    // only passed over the timer gives it such a serial.
    QTest::newRow("KDE, Wayland, the user working in another program")
        << int(DesktopSession::Kde) << "wayland" << false;
    QTest::newRow("KDE, Wayland, ... and the pointer passed over the timer")
        << int(DesktopSession::Kde) << "wayland" << true;
    // The program never goes native under GNOME by itself; named, it does.
    QTest::newRow("GNOME, Wayland, the user working in another program")
        << int(DesktopSession::Gnome) << "wayland" << false;
    QTest::newRow("GNOME, Wayland, ... and the pointer passed over the timer")
        << int(DesktopSession::Gnome) << "wayland" << true;
}

void TestDesktopAttention::markLastsUntilActivated()
{
    QFETCH(int, kind);
    QFETCH(QString, platform);
    QFETCH(bool, pointerOver);

    REQUIRE_DESKTOP(DesktopSession::Kind(kind));
    DesktopSession session{DesktopSession::Kind(kind)};
    QVERIFY2(session.start(), qPrintable(session.log()));
    useSessionX(session);
    QProcessEnvironment clientEnv = session.environment();
    clientEnv.insert("QT_QPA_PLATFORM", platform);
    const bool mutterWayland = kind == DesktopSession::Gnome && platform == QLatin1String("wayland");
    // mutter places a first window in the middle, a second one elsewhere:
    // here both in the middle, where the test knows to find them.
    if (mutterWayland)
        QVERIFY2(session.run(QStringLiteral("gsettings"),
                             {QStringLiteral("set"), QStringLiteral("org.gnome.mutter"),
                              QStringLiteral("center-new-windows"), QStringLiteral("true")}),
                 qPrintable(session.log()));
    WindowHelper helper;
    QVERIFY2(helper.start(clientEnv, {QStringLiteral("--no-pointer")}), qPrintable(helper.errors() + session.log()));
    const QString title = windowCaption;

    if (platform == QLatin1String("xcb")) {
        const XClient x;
        helper.command("other");
        const WId window = findWindowOf(helper.process.processId(), title);
        const WId other = findWindowOf(helper.process.processId(), QStringLiteral("Other"));
        QVERIFY(window && other && window != other);
        // Covered or minimised: mutter marks only a window the user cannot see.
        xdotool({"windowminimize", QString::number(window)});
        QTRY_VERIFY_WITH_TIMEOUT(xprop(window, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"), 10000);
        QVERIFY(activateX11Window(other));
        QVERIFY(x11Unmarked(x, window));
        helper.command("start");
        QVERIFY2(helper.waitFor("sets 1"), qPrintable(session.log()));
        QTRY_VERIFY_WITH_TIMEOUT(x11Marked(x, window), 10000);
        // Well past the two flashes (a second and a half at the usual
        // rate): nothing is due to change, so this waits out a span.
        QTest::qWait(4000);
        QVERIFY(x11Marked(x, window));

        QVERIFY(activateX11Window(window));
        QTRY_VERIFY_WITH_TIMEOUT(x11Unmarked(x, window), 10000);
    } else if (mutterWayland) {
        markOnMutter(session, helper, clientEnv, pointerOver);
        if (QTest::currentTestFailed())
            return;
    } else {
        // Another program the user works in, with a real click and key
        // press through KWin's input (a focus KWin's script moved would
        // leave KWin without any press, and then it grants every token).
        const QString otherTitle = QStringLiteral("Other");
        WindowHelper other;
        QVERIFY2(other.start(clientEnv, {QStringLiteral("--other")}), qPrintable(other.errors() + session.log()));
        QRect otherFrame;
        QRect timerFrame;
        QTRY_VERIFY_WITH_TIMEOUT(!(otherFrame = kwinFrame(session, otherTitle)).isEmpty()
                                     && !(timerFrame = kwinFrame(session, title)).isEmpty(),
                                 20000);
        // Side by side, the pointer on one is not on the other.
        if (otherFrame.intersects(timerFrame)) {
            const QPoint beside(timerFrame.right() + 50, timerFrame.top());
            QVERIFY(kwinMove(session, otherTitle, beside));
            QTRY_COMPARE_WITH_TIMEOUT((otherFrame = kwinFrame(session, otherTitle)).topLeft(), beside, 10000);
        }
        QVERIFY(kwinClick(session, otherFrame.center()));
        QVERIFY2(other.waitFor("input"), qPrintable(other.errors() + session.log()));
        QVERIFY(kwinInput(session, {"key", "a"}));
        QVERIFY2(other.waitFor("key"), qPrintable(other.errors() + session.log()));
        QTRY_COMPARE_WITH_TIMEOUT(kwinView(session, otherTitle), QStringLiteral("attention false active true"), 20000);
        QCOMPARE(kwinView(session, title), QStringLiteral("attention false active false"));
        if (pointerOver) {
            QVERIFY(kwinInput(session,
                              {"mousemove", QString::number(timerFrame.center().x()),
                               QString::number(timerFrame.center().y())}));
            QVERIFY2(helper.waitFor("pointer"), qPrintable(helper.errors() + session.log()));
        }

        helper.command("start");
        QVERIFY2(helper.waitFor("sets 1"), qPrintable(session.log()));
        QTRY_COMPARE_WITH_TIMEOUT(kwinView(session, title), QStringLiteral("attention true active false"), 10000);
        QTest::qWait(4000); // as above
        QCOMPARE(kwinView(session, title), QStringLiteral("attention true active false"));
        QCOMPARE(kwinView(session, otherTitle), QStringLiteral("attention false active true"));

        // A click on its title bar, as the user comes back to it.
        QVERIFY(kwinClick(session, QPoint(timerFrame.center().x(), timerFrame.top() + 8)));
        QTRY_COMPARE_WITH_TIMEOUT(kwinView(session, title), QStringLiteral("attention false active true"), 10000);
        QCOMPARE(other.process.state(), QProcess::Running);
    }
    QCOMPARE(helper.process.state(), QProcess::Running);
}

void TestDesktopAttention::launchFeedbackEnds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("id");        // %1: the time of the user's request
    QTest::addColumn<QString>("announced"); // the id as the launcher writes it

    // GNOME Shell puts the entry's name, space and all, in the id.
    QTest::newRow("GNOME, Wayland") << int(DesktopSession::Gnome) << "wayland"
                                    << "vesker-test/Vesker Timer/1-0-host_TIME%1"
                                    << "vesker-test/Vesker\\ Timer/1-0-host_TIME%1";
    // KDE's launchers: host, seconds, microseconds and pid, quoted.
    QTest::newRow("KDE, X11") << int(DesktopSession::Kde) << "xcb"
                              << "vesker-host;1766100000;123456;4242_TIME%1"
                              << "\"vesker-host;1766100000;123456;4242_TIME%1\"";
}

void TestDesktopAttention::launchFeedbackEnds()
{
    QFETCH(int, kind);
    QFETCH(QString, platform);
    QFETCH(QString, id);
    QFETCH(QString, announced);

    REQUIRE_DESKTOP(DesktopSession::Kind(kind));
    DesktopSession session{DesktopSession::Kind(kind)};
    QVERIFY2(session.start(), qPrintable(session.log()));
    useSessionX(session);

    // The launch, announced as the desktop announces it, with the time of
    // the user's request (mutter drops a launch that is older than its
    // patience at once).
    StartupMonitor launcher;
    QVERIFY(launcher.usable());
    const QString time = QString::number(launcher.serverTime());
    id = id.arg(time);
    QVERIFY(launcher.send("new: ID=" + announced.arg(time).toUtf8() + R"( NAME="Vesker Timer" SCREEN=0 BIN=vesker)"));
    QTRY_VERIFY(!launcher.messages().isEmpty()); // our own, back from the server

    QProcessEnvironment env = session.environment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("DESKTOP_STARTUP_ID", id);
    WindowHelper program;
    QVERIFY2(program.start(env, {QStringLiteral("--no-pointer")}), qPrintable(program.errors() + session.log()));
    // mutter gives up on a launch after 15 s; this must come well before.
    const auto ended = [&] {
        for (const StartupMessage &message : launcher.messages()) {
            if (message.type == QLatin1String("remove") && message.values.value("ID") == id)
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(ended, 8000), qPrintable(session.log()));
    QCOMPARE(program.process.state(), QProcess::Running);
}

void TestDesktopAttention::waylandLaunchTakesTheToken_data()
{
    QTest::addColumn<QString>("token"); // XDG_ACTIVATION_TOKEN: "A", "B", "" (unset), "longest" or "long"
    QTest::addColumn<QString>("id");    // DESKTOP_STARTUP_ID, as above
    QTest::addColumn<QString>("ended"); // the launch mutter ends: "A", "B" or "" (neither)

    QTest::newRow("token and startup id: the token") << "A"
                                                     << "B"
                                                     << "A";
    QTest::newRow("token too long for the request, startup id: the id") << "long"
                                                                        << "B"
                                                                        << "B";
    // No launch of mutter's: sent, and nothing comes of it.
    QTest::newRow("token as long as the request carries alone: none") << "longest"
                                                                      << ""
                                                                      << "";
    QTest::newRow("token too long for the request alone: none") << "long"
                                                                << ""
                                                                << "";
    QTest::newRow("startup id too long alone: none") << ""
                                                     << "long"
                                                     << "";
}

// mutter takes an X11 startup id it was told of as an activation token, so
// two launches announced on its X server tell which one the program used.
void TestDesktopAttention::waylandLaunchTakesTheToken()
{
    QFETCH(QString, token);
    QFETCH(QString, id);
    QFETCH(QString, ended);
    REQUIRE_DESKTOP(DesktopSession::Gnome);
    DesktopSession session{DesktopSession::Gnome};
    QVERIFY2(session.start(), qPrintable(session.log()));
    useSessionX(session);

    StartupMonitor launcher;
    QVERIFY(launcher.usable());
    const QString time = QString::number(launcher.serverTime());
    QMap<QString, QString> launches;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
        launches[name] = QStringLiteral("vesker-test/vesker/%1-0-host_TIME%2").arg(name, time);
        QVERIFY(launcher.send("new: ID=" + launches[name].toUtf8() + " NAME=Vesker SCREEN=0 BIN=vesker"));
    }
    QTRY_COMPARE(launcher.messages().size(), 2); // our own, back from the server
    // 4079 bytes fill a message of the Wayland wire; 4080 make the request
    // one word longer than a message can be.
    const auto value = [&](const QString &which) {
        if (which == QLatin1String("longest"))
            return QStringLiteral("vesker-test/vesker/") + QString(4060, QLatin1Char('x'));
        if (which == QLatin1String("long"))
            return QStringLiteral("vesker-test/vesker/") + QString(4061, QLatin1Char('x'));
        return launches.value(which);
    };

    QProcessEnvironment env = session.environment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    if (!token.isEmpty())
        env.insert("XDG_ACTIVATION_TOKEN", value(token));
    if (!id.isEmpty())
        env.insert("DESKTOP_STARTUP_ID", value(id));
    WindowHelper program;
    QVERIFY2(program.start(env, {QStringLiteral("--no-pointer")}), qPrintable(program.errors() + session.log()));
    const auto removed = [&](const QString &name) {
        for (const StartupMessage &message : launcher.messages()) {
            if (message.type == QLatin1String("remove") && message.values.value("ID") == launches[name])
                return true;
        }
        return false;
    };
    if (ended.isEmpty()) {
        // The request would go out as the window first shows; a span well
        // past that passes with the program running and no launch ended.
        QTest::qWait(3000);
    } else {
        QVERIFY2(QTest::qWaitFor([&] { return removed(ended); }, 8000), qPrintable(program.errors() + session.log()));
    }
    QCOMPARE(removed(QStringLiteral("A")), ended == QLatin1String("A"));
    QCOMPARE(removed(QStringLiteral("B")), ended == QLatin1String("B"));
    QVERIFY2(program.process.state() == QProcess::Running, qPrintable(program.errors()));
}

VESKER_TEST_MAIN(TestDesktopAttention)
#include "tst_desktopattention.moc"
