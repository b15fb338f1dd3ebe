// The window system the program chooses from what the session offers: the
// rule itself over what the servers report, and the real window with real X
// servers and Wayland compositors the test starts on private sockets:
// server-drawn frames, output scale, who scales X clients, the X server's
// Xft.dpi (at once, late or never), servers that never answer, and a probe
// the system will not let run.
#include "clientenvironment.h"
#include "commandrunner.h"
#include "desktopsession.h"
#include "displayservers.h"
#include "forkrefusal.h"
#include "processinfo.h"
#include "relocatedprogram.h"
#include "requireprograms.h"
#include "scopedprocess.h"
#include "testmain.h"
#include "windowchoice.h"
#include "windowhelper.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>

Q_DECLARE_METATYPE(Backend::WindowChoice)

namespace {
// Publishes Xft.dpi on the X server, as a desktop's settings daemon does.
bool setXftDpi(const QString &display, int dpi)
{
    QProcessEnvironment env = cleanEnvironment();
    env.insert("DISPLAY", display);
    return runCommand({QStringLiteral("xrdb"), {"-nocpp", "-merge"}, env, "Xft.dpi: " + QByteArray::number(dpi) + '\n'})
        .ok;
}

// The helper: the real window, reporting where it was shown.
struct Shown
{
    QString platform;
    qreal ratio = 0;
    QString frame;
    bool gl = false; // Qt's Wayland EGL integration loaded
};

class Helper : public WindowHelper
{
public:
    // It ends as its input ends, and is stopped if it does not.
    ~Helper()
    {
        process.closeWriteChannel();
        process.waitForFinished(10000);
    }

    // Starts it and waits until its window is shown; false if it ended
    // first or took more than `timeout`.
    bool show(const QString &program, const QProcessEnvironment &env, int timeout = 60000)
    {
        return launch(program, env) && shownWithin(timeout);
    }

    // Waits for the report of the window of a helper already launched.
    bool shownWithin(int timeout)
    {
        QByteArray line;
        if (!nextLine(&line, timeout) || !line.startsWith("waited "))
            return false;
        waitedMs = line.mid(7).toInt();
        const QList<QByteArray> words = nextLine(&line, timeout) ? line.split(' ') : QList<QByteArray>();
        if (words.size() != 5 || words[0] != "shown")
            return false;
        shown = {QString::fromLatin1(words[1]), words[2].toDouble(), QString::fromLatin1(words[3]), words[4] == "gl"};
        return true;
    }

    Shown shown;
    int waitedMs = -1; // how long the choice waited for Xft.dpi
};

}

class TestWindowChoice : public QObject
{
    Q_OBJECT

private slots:
    void ruleFollowsWhatXClientsGet_data();
    void ruleFollowsWhatXClientsGet();
    void choiceFollowsWhatSessionOffers_data();
    void choiceFollowsWhatSessionOffers();
    void startsOnWaylandBesideSilentXServer_data();
    void startsOnWaylandBesideSilentXServer();
    void startsOnSlowCompositorAlone_data();
    void startsOnSlowCompositorAlone();
    void choiceWhereXServerCannotBeAsked_data();
    void choiceWhereXServerCannotBeAsked();
    void choiceInDesktopSession_data();
    void choiceInDesktopSession();
    void noWaitForXftDpiFromRunningXServer();
    void probeListeningForXftDpiEndsWithProgram();
};

using Backend::WindowChoice;

void TestWindowChoice::ruleFollowsWhatXClientsGet_data()
{
    QTest::addColumn<bool>("frames");      // the compositor draws them
    QTest::addColumn<int>("outputScale");  // wl_output's whole number
    QTest::addColumn<double>("realScale"); // pixels over logical size; 0: not told
    QTest::addColumn<QSize>("logical");    // the outputs' logical layout; empty: not told
    QTest::addColumn<QSize>("xScreen");    // the X server's screen
    QTest::addColumn<int>("xftDpi");       // 0: unset
    QTest::addColumn<bool>("mayFollow");   // the probe still listens for Xft.dpi
    QTest::addColumn<WindowChoice>("expected");

    const QSize plasma(1280, 800);
    const auto device = [&](double scale) { return QSize(qRound(1280 * scale), qRound(800 * scale)); };

    // Qt's own title bar would cut the caption wherever the compositor
    // draws no frame; X is sharp there where Xft.dpi says the scale.
    QTest::newRow("mutter at 2 (no frames), Xft.dpi 192: X")
        << false << 2 << 2.0 << plasma << device(2) << 192 << false << WindowChoice::X11;
    QTest::newRow("weston (no frames), nothing told: X")
        << false << 1 << 0.0 << QSize() << QSize(1280, 1024) << 0 << false << WindowChoice::X11;
    QTest::newRow("KWin at 1: X") << true << 1 << 1.0 << QSize(1280, 1024) << QSize(1280, 1024) << 0 << false
                                  << WindowChoice::X11;

    // XWayland's screen in logical pixels: the compositor enlarges every X
    // window, whatever Xft.dpi says (KWin 5.27 by default).
    QTest::newRow("KWin 5.27 at 2: Wayland")
        << true << 2 << 2.0 << plasma << plasma << 0 << false << WindowChoice::Wayland;
    QTest::newRow("KWin 5.27 at 2, Xft.dpi 192 set by hand: Wayland")
        << true << 2 << 2.0 << plasma << plasma << 192 << false << WindowChoice::Wayland;
    QTest::newRow("KWin 5.27 at 1.5: Wayland")
        << true << 2 << 1.5 << plasma << plasma << 96 << false << WindowChoice::Wayland;

    // In device pixels X clients scale themselves, sharp where Xft.dpi
    // matches the real scale (KWin 6 by default; KWin 5.27 with X clients
    // set to scale themselves). KWin 6 rounds a fractional scale up on
    // wl_output.
    QTest::newRow("KWin 6 at 1.25, Xft.dpi 120: X")
        << true << 2 << 1.25 << plasma << device(1.25) << 120 << false << WindowChoice::X11;
    QTest::newRow("KWin 6 at 1.5, Xft.dpi 144: X")
        << true << 2 << 1.5 << plasma << device(1.5) << 144 << false << WindowChoice::X11;
    QTest::newRow("KWin 6 at 2, Xft.dpi 192: X")
        << true << 2 << 2.0 << plasma << device(2) << 192 << false << WindowChoice::X11;
    QTest::newRow("KWin 6 at 1.5, Xft.dpi 192: X, larger and sharp")
        << true << 2 << 1.5 << plasma << device(1.5) << 192 << false << WindowChoice::X11;
    QTest::newRow("KWin 6 at 2, first X client, Xft.dpi not yet published: wait for it")
        << true << 2 << 2.0 << plasma << device(2) << 0 << true << WindowChoice::AwaitXftDpi;
    QTest::newRow("KWin 6 at 2, Xft.dpi never published: Wayland")
        << true << 2 << 2.0 << plasma << device(2) << 0 << false << WindowChoice::Wayland;
    QTest::newRow("KWin 6 at 2, Xft.dpi 96: Wayland, X at half the scale")
        << true << 2 << 2.0 << plasma << device(2) << 96 << true << WindowChoice::Wayland;
    QTest::newRow("KWin 6 at 1.5, Xft.dpi 120: Wayland, X below the scale")
        << true << 2 << 1.5 << plasma << device(1.5) << 120 << false << WindowChoice::Wayland;
    // Xft.dpi is a whole number: one a little below 96 x a real scale that
    // is not a round one still draws the window at the scale.
    QTest::newRow("2560 pixels over 2226 logical, Xft.dpi 110: X")
        << true << 2 << 2560.0 / 2226 << QSize(2226, 1252) << QSize(2560, 1440) << 110 << false << WindowChoice::X11;

    // An X server that is not the compositor's (its screen matches neither
    // layout) says only what Xft.dpi says; nothing is waited for on it.
    QTest::newRow("sway at 2, another X server at 192 dpi: X")
        << true << 2 << 2.0 << QSize(960, 540) << QSize(1280, 1024) << 192 << false << WindowChoice::X11;
    QTest::newRow("sway at 1.5, another X server at 144 dpi: X")
        << true << 2 << 1.5 << QSize(1280, 720) << QSize(1280, 1024) << 144 << false << WindowChoice::X11;
    QTest::newRow("sway at 2, another X server without Xft.dpi: Wayland at once")
        << true << 2 << 2.0 << QSize(960, 540) << QSize(1280, 1024) << 0 << true << WindowChoice::Wayland;
    // A compositor that tells no logical sizes: its whole-number scale.
    QTest::newRow("no logical sizes, scale 2, Xft.dpi 192: X")
        << true << 2 << 0.0 << QSize() << device(2) << 192 << false << WindowChoice::X11;
    QTest::newRow("no logical sizes, scale 2, Xft.dpi unset: Wayland")
        << true << 2 << 0.0 << QSize() << device(2) << 0 << true << WindowChoice::Wayland;
}

void TestWindowChoice::ruleFollowsWhatXClientsGet()
{
    QFETCH(bool, frames);
    QFETCH(int, outputScale);
    QFETCH(double, realScale);
    QFETCH(QSize, logical);
    QFETCH(QSize, xScreen);
    QFETCH(int, xftDpi);
    QFETCH(bool, mayFollow);
    QFETCH(WindowChoice, expected);

    Backend::SessionOffer offer;
    offer.xAnswers = offer.waylandAnswers = true;
    offer.serverDecorations = frames;
    offer.outputScale = outputScale;
    offer.realScale = realScale;
    offer.logicalExtent = logical;
    offer.xScreen = xScreen;
    offer.xftDpi = xftDpi;
    offer.xftDpiMayFollow = mayFollow;
    QCOMPARE(Backend::compareWindowSystems(offer), expected);
}

void TestWindowChoice::choiceFollowsWhatSessionOffers_data()
{
    QTest::addColumn<bool>("sway");        // else weston: no server-drawn frames, output at scale 1
    QTest::addColumn<int>("scale");        // sway's output scale
    QTest::addColumn<int>("xftDpi");       // on the X server beside it; -1: no X server, 0: unset
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, if set
    QTest::addColumn<bool>("waylandPlugin");
    QTest::addColumn<QString>("expected"); // Qt's platform
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("frame"); // "server" or Qt's "own"
    QTest::addColumn<int>("transform"); // sway's output turned by this many degrees

    QTest::newRow("frames by sway at scale 1, X server: X")
        << true << 1 << 0 << QString() << true << "xcb" << 1.0 << "server" << 0;
    QTest::newRow("frames by sway at scale 2, X server unscaled: Wayland")
        << true << 2 << 0 << QString() << true << "wayland" << 2.0 << "server" << 0;
    QTest::newRow("frames by sway at scale 2, X server at 96 dpi: Wayland")
        << true << 2 << 96 << QString() << true << "wayland" << 2.0 << "server" << 0;
    QTest::newRow("frames by sway at scale 2, X server at 192 dpi: X")
        << true << 2 << 192 << QString() << true << "xcb" << 2.0 << "server" << 0;
    // The real scale of an output turned on its side: its mode's height
    // over its logical width.
    QTest::newRow("frames by sway at scale 2 turned 90 degrees, X server at 192 dpi: X")
        << true << 2 << 192 << QString() << true << "xcb" << 2.0 << "server" << 90;
    QTest::newRow("frames by sway at scale 2, no Wayland plugin: X")
        << true << 2 << 0 << QString() << false << "xcb" << 1.0 << "server" << 0;
    QTest::newRow("QT_QPA_PLATFORM=xcb beside sway at scale 2")
        << true << 2 << 0 << "xcb" << true << "xcb" << 1.0 << "server" << 0;
    QTest::newRow("QT_QPA_PLATFORM=wayland beside sway at scale 1")
        << true << 1 << 0 << "wayland" << true << "wayland" << 1.0 << "server" << 0;
    QTest::newRow("no frames by weston, X server: X")
        << false << 1 << 0 << QString() << true << "xcb" << 1.0 << "server" << 0;
    QTest::newRow("no frames by weston, no X server: Wayland, Qt's own frame")
        << false << 1 << -1 << QString() << true << "wayland" << 1.0 << "own" << 0;
}

void TestWindowChoice::choiceFollowsWhatSessionOffers()
{
    QFETCH(bool, sway);
    QFETCH(int, scale);
    QFETCH(int, xftDpi);
    QFETCH(QString, platform);
    QFETCH(bool, waylandPlugin);
    QFETCH(QString, expected);
    QFETCH(qreal, ratio);
    QFETCH(QString, frame);
    QFETCH(int, transform);
    REQUIRE_PROGRAMS(sway ? "sway" : "weston");
    if (xftDpi >= 0)
        REQUIRE_PROGRAMS("Xvfb", "xrdb");

    Compositor compositor(sway ? Compositor::Sway : Compositor::Weston, scale, transform);
    QVERIFY2(compositor.start(), qPrintable(compositor.log()));
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", compositor.socket());
    XServer xserver;
    if (xftDpi >= 0) {
        QVERIFY2(!xserver.start().isEmpty(), qPrintable(xserver.log()));
        env.insert("DISPLAY", xserver.display());
        if (xftDpi > 0)
            QVERIFY(setXftDpi(xserver.display(), xftDpi));
    }
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);

    const ProgramWithoutWaylandPlugin copy(QStringLiteral(VESKER_CHOICE_HELPER));
    if (!waylandPlugin)
        QVERIFY(!copy.program().isEmpty());
    Helper helper;
    QVERIFY2(helper.show(waylandPlugin ? QStringLiteral(VESKER_CHOICE_HELPER) : copy.program(), env),
             qPrintable(helper.errors()));
    QCOMPARE(helper.shown.platform, expected);
    QCOMPARE(helper.shown.ratio, ratio);
    QCOMPARE(helper.shown.frame, frame);
    // A window the compositor frames spares Qt its GL stack (where the
    // program chose; a user's QT_QPA_PLATFORM gets Qt as it is).
    if (expected == QLatin1String("wayland") && frame == QLatin1String("server") && platform.isEmpty())
        QVERIFY2(!helper.shown.gl, "Qt loaded its Wayland EGL integration for a window the compositor frames");
    // Nothing here rests on Xft.dpi, so nothing waits for it.
    QCOMPARE(helper.waitedMs, 0);
    // Nothing in the program takes typed text: on X no input method is
    // loaded. (Qt's Wayland client loads its compose plugin whatever it is
    // told.)
    const QByteArray mapped = ProcessInfo(helper.process.processId()).mappedFiles();
    QVERIFY(!mapped.isEmpty());
    const qsizetype plugin = mapped.indexOf("/platforminputcontexts/");
    if (expected == QLatin1String("xcb"))
        QVERIFY2(plugin < 0, mapped.mid(plugin, mapped.indexOf('\n', plugin) - plugin).constData());
    // Nothing about a platform that was tried and not taken.
    const QString err = helper.errors();
    QVERIFY2(!err.contains(QLatin1String("platform")), qPrintable(err));
}

// An X server that takes the connection and never answers must not keep
// the window from a compositor that works, nor hold it up past the second
// it gets, and its question ends with the start.
void TestWindowChoice::startsOnWaylandBesideSilentXServer_data()
{
    QTest::addColumn<bool>("realServer");

    QTest::newRow("a socket that never answers") << false;
    QTest::newRow("a stopped Xvfb") << true;
}

void TestWindowChoice::startsOnWaylandBesideSilentXServer()
{
    QFETCH(bool, realServer);
    REQUIRE_PROGRAMS("weston");
    if (realServer)
        REQUIRE_PROGRAMS("Xvfb");
    Compositor weston(Compositor::Weston);
    QVERIFY2(weston.start(), qPrintable(weston.log()));
    SilentXServer xserver(realServer ? SilentXServer::StoppedXvfb : SilentXServer::Socket);
    QVERIFY(!xserver.display().isEmpty());
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", weston.socket());
    env.insert("DISPLAY", xserver.display());

    Helper helper;
    QVERIFY(helper.launch(QStringLiteral(VESKER_CHOICE_HELPER), env));
    if (realServer) {
        // Seen asking it, then held past its second (twice that) and
        // continued: a start still waiting then would take the X server, as
        // it does beside weston.
        const auto waiting = [&] {
            return xserver.waitingClients() > 0 || helper.process.state() != QProcess::Running;
        };
        QVERIFY2(QTest::qWaitFor(waiting, 30000) && xserver.waitingClients() > 0, qPrintable(helper.errors()));
        QTest::qWait(2000);
        xserver.resume();
    }
    QVERIFY2(helper.shownWithin(30000), qPrintable(helper.errors()));
    QCOMPARE(helper.shown.platform, QStringLiteral("wayland"));
    // The process that asked the X server went at its deadline.
    const QList<qint64> children = ProcessInfo::childrenOf(helper.process.processId());
    QVERIFY2(children.isEmpty(), qPrintable(QStringLiteral("%1 child process(es) left").arg(children.size())));
}

// A compositor the start rests on alone gets its three seconds: one held
// stopped while the program waits on it, past the second an X server
// gets, and then continued, still gets the window.
void TestWindowChoice::startsOnSlowCompositorAlone_data()
{
    QTest::addColumn<bool>("vacantDisplay"); // DISPLAY names a display without a server, else unset

    QTest::newRow("WAYLAND_DISPLAY alone") << false;
    QTest::newRow("beside a DISPLAY without a server") << true;
}

void TestWindowChoice::startsOnSlowCompositorAlone()
{
    QFETCH(bool, vacantDisplay);
    REQUIRE_PROGRAMS("weston");
    Compositor weston(Compositor::Weston);
    QVERIFY2(weston.start(), qPrintable(weston.log()));
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", weston.socket());
    const VacantXDisplay vacant;
    if (vacantDisplay) {
        QVERIFY(!vacant.display().isEmpty());
        env.insert("DISPLAY", vacant.display());
    }

    QVERIFY(::kill(pid_t(weston.pid()), SIGSTOP) == 0);
    auto resume = qScopeGuard([&] { ::kill(pid_t(weston.pid()), SIGCONT); });
    Helper helper;
    QVERIFY(helper.launch(QStringLiteral(VESKER_CHOICE_HELPER), env));
    // Seen waiting: connected to the compositor, which cannot take the
    // connection. The program's clock started before it connected, so
    // from here on the hold counts fully against its time.
    const auto waiting = [&] { return weston.waitingClients() > 0 || helper.process.state() != QProcess::Running; };
    QVERIFY2(QTest::qWaitFor(waiting, 30000) && weston.waitingClients() > 0, qPrintable(helper.errors()));
    // Held past the second an X server gets (a start that gave the
    // compositor only that would end meanwhile), then continued.
    QTest::qWait(1250);
    ::kill(pid_t(weston.pid()), SIGCONT);
    QVERIFY2(helper.shownWithin(30000), qPrintable(helper.errors()));
    QCOMPARE(helper.shown.platform, QStringLiteral("wayland"));
}

// Where the system refuses the process that asks the X server (fork fails
// with EAGAIN), the choice is Qt's: the compositor where it answers, else
// the X server.
void TestWindowChoice::choiceWhereXServerCannotBeAsked_data()
{
    QTest::addColumn<bool>("compositor"); // weston, else a WAYLAND_DISPLAY naming none
    QTest::addColumn<bool>("waylandPlugin");
    QTest::addColumn<QString>("expected");

    QTest::newRow("X server and compositor: Wayland") << true << true << "wayland";
    QTest::newRow("X server and compositor, no Wayland plugin: X") << true << false << "xcb";
    QTest::newRow("X server, no compositor at WAYLAND_DISPLAY: X") << false << true << "xcb";
}

void TestWindowChoice::choiceWhereXServerCannotBeAsked()
{
    QFETCH(bool, compositor);
    QFETCH(bool, waylandPlugin);
    QFETCH(QString, expected);
    REQUIRE_PROGRAMS("weston", "Xvfb");
    if (!canRefuseNewProcesses())
        QSKIP("needs seccomp filters, to make fork fail");

    Compositor weston(Compositor::Weston);
    RuntimeFolder runtime("display");
    QProcessEnvironment env = cleanEnvironment();
    if (compositor) {
        QVERIFY2(weston.start(), qPrintable(weston.log()));
        env.insert("WAYLAND_DISPLAY", weston.socket());
    } else {
        QVERIFY(!runtime.path().isEmpty());
        env.insert("WAYLAND_DISPLAY", runtime.path() + QLatin1String("/wayland-gone"));
    }
    XServer xserver;
    QVERIFY2(!xserver.start().isEmpty(), qPrintable(xserver.log()));
    env.insert("DISPLAY", xserver.display());

    const ProgramWithoutWaylandPlugin copy(QStringLiteral(VESKER_CHOICE_HELPER));
    if (!waylandPlugin)
        QVERIFY(!copy.program().isEmpty());
    Helper helper;
    helper.process.setChildSetup([] {
        if (!refuseNewProcesses())
            _exit(125);
    });
    QVERIFY2(helper.show(waylandPlugin ? QStringLiteral(VESKER_CHOICE_HELPER) : copy.program(), env),
             qPrintable(helper.errors()));
    QCOMPARE(helper.shown.platform, expected);
}

// The compositors GNOME and KDE users run, each with its XWayland: the
// window is sharp at the output's scale and framed by the desktop, and the
// choice does not depend on when the desktop publishes Xft.dpi.
void TestWindowChoice::choiceInDesktopSession_data()
{
    QTest::addColumn<int>("kind"); // DesktopSession::Kind
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("xScalesItself"); // KDE: X clients scale themselves
    QTest::addColumn<int>("xftDpi");         // KDE: published by the test; 0: never
    QTest::addColumn<bool>("late");          // ... a second after the program starts
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qreal>("ratio");

    // mutter draws no frames for Wayland clients; its settings daemon
    // publishes Xft.dpi to match the scale.
    QTest::newRow("GNOME at scale 1: X") << int(DesktopSession::Gnome) << 1.0 << false << 0 << false << "xcb" << 1.0;
    QTest::newRow("GNOME at scale 2: X, scaled by Xft.dpi")
        << int(DesktopSession::Gnome) << 2.0 << false << 0 << false << "xcb" << 2.0;
    // KWin draws frames. By default KWin 5.27 enlarges X clients at any
    // scale above 1 (KWin 6 leaves them to scale themselves, and without
    // Plasma nobody publishes Xft.dpi); natively Qt before 6.5 draws at
    // wl_output's 2, which KWin shrinks to a fractional scale.
    QTest::newRow("KDE at scale 1: X") << int(DesktopSession::Kde) << 1.0 << false << 0 << false << "xcb" << 1.0;
    QTest::newRow("KDE at scale 2: Wayland")
        << int(DesktopSession::Kde) << 2.0 << false << 0 << false << "wayland" << 2.0;
    QTest::newRow("KDE at scale 1.5: Wayland")
        << int(DesktopSession::Kde) << 1.5 << false << 0 << false << "wayland" << 2.0;
    // Set to let X clients scale themselves (as KWin 6 does by default),
    // XWayland's screen is in the output's pixels, and X is sharp at the
    // real scale that Xft.dpi gives.
    QTest::newRow("KDE at 2, X scaling itself, Xft.dpi 192: X")
        << int(DesktopSession::Kde) << 2.0 << true << 192 << false << "xcb" << 2.0;
    QTest::newRow("KDE at 1.5, X scaling itself, Xft.dpi 144: X")
        << int(DesktopSession::Kde) << 1.5 << true << 144 << false << "xcb" << 1.5;
    QTest::newRow("KDE at 1.25, X scaling itself, Xft.dpi 120: X")
        << int(DesktopSession::Kde) << 1.25 << true << 120 << false << "xcb" << 1.25;
    // KWin 6 starts XWayland for the first X client and publishes Xft.dpi
    // about a second later: the same choice as at the next start.
    QTest::newRow("KDE at 2, X scaling itself, Xft.dpi a second late: X")
        << int(DesktopSession::Kde) << 2.0 << true << 192 << true << "xcb" << 2.0;
    // Never published: X would draw at 1x.
    QTest::newRow("KDE at 2, X scaling itself, no Xft.dpi: Wayland")
        << int(DesktopSession::Kde) << 2.0 << true << 0 << false << "wayland" << 2.0;
}

void TestWindowChoice::choiceInDesktopSession()
{
    QFETCH(int, kind);
    QFETCH(double, scale);
    QFETCH(bool, xScalesItself);
    QFETCH(int, xftDpi);
    QFETCH(bool, late);
    QFETCH(QString, expected);
    QFETCH(qreal, ratio);
    const auto desktop = DesktopSession::Kind(kind);
    REQUIRE_DESKTOP(desktop);

    DesktopSession session(desktop, scale);
    session.setXClientsScaleThemselves(xScalesItself);
    QVERIFY2(session.start(), qPrintable(session.log()));
    if (xScalesItself)
        QCOMPARE(session.xScreenSize(), session.logicalSize() * scale);
    if (xftDpi > 0 && !late)
        QVERIFY2(session.publishXftDpi(xftDpi), qPrintable(session.log()));
    const QProcessEnvironment env = withSlowUnwinder(session.environment());
    // As KWin does once its X server is up, while the program is already
    // asking it. (The timer goes with the test function, before the
    // session.)
    bool published = !late;
    QTimer publisher;
    publisher.setSingleShot(true);
    connect(&publisher, &QTimer::timeout, [&] { published = session.publishXftDpi(xftDpi); });
    if (late)
        publisher.start(1000);
    QElapsedTimer clock;
    clock.start();
    Helper helper;
    QVERIFY2(helper.show(QStringLiteral(VESKER_CHOICE_HELPER), env), qPrintable(helper.errors() + session.log()));
    qInfo("shown after %lld ms", clock.elapsed());
    QTRY_VERIFY2(published, qPrintable(session.log()));
    QCOMPARE(helper.shown.platform, expected);
    // The choice waits for Xft.dpi only where it rests on it, and then no
    // longer than its three seconds (a loaded machine's slack aside). It
    // rests on it wherever XWayland's screen is in the output's pixels:
    // where the test sets it so, and by default from KWin 6 on.
    // (GNOME's settings daemon publishes it before the program starts.)
    const bool xInDevicePixels = desktop == DesktopSession::Kde && scale != 1.0
        && session.xScreenSize() == session.logicalSize() * scale;
    if (xInDevicePixels && (late || xftDpi == 0))
        QVERIFY2(helper.waitedMs > 0 && helper.waitedMs < 6000, qPrintable(QString::number(helper.waitedMs)));
    else
        QCOMPARE(helper.waitedMs, 0);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (expected == QLatin1String("wayland"))
        ratio = scale; // Qt takes the fractional scale (wp-fractional-scale)
#endif
    QCOMPARE(helper.shown.ratio, ratio);
    // The desktop draws the frame: the window manager on X, KWin on Wayland,
    // and Qt is spared its GL stack for it.
    QCOMPARE(helper.shown.frame, QStringLiteral("server"));
    QVERIFY2(!helper.shown.gl, "Qt loaded its Wayland EGL integration for a window the compositor frames");
}

// Xft.dpi comes just after the X server starts, if at all: an X server
// that has run for a while without it gets none, and a start that finds it
// so does not wait (the same session's first start does: the rows above).
void TestWindowChoice::noWaitForXftDpiFromRunningXServer()
{
    REQUIRE_DESKTOP(DesktopSession::Kde);
    DesktopSession session(DesktopSession::Kde, 2);
    session.setXClientsScaleThemselves(true);
    QVERIFY2(session.start(), qPrintable(session.log()));
    QCOMPARE(session.xScreenSize(), session.logicalSize() * 2);
    // Longer than the ten seconds in which an X server counts as just
    // started: it only grows older.
    QTest::qWait(10500);
    Helper helper;
    QVERIFY2(helper.show(QStringLiteral(VESKER_CHOICE_HELPER), withSlowUnwinder(session.environment())),
             qPrintable(helper.errors() + session.log()));
    QCOMPARE(helper.shown.platform, QStringLiteral("wayland"));
    QCOMPARE(helper.waitedMs, 0);
}

// Where X clients scale themselves and Xft.dpi is not there, the probe's
// child listens for it; a program killed meanwhile must not leave it behind,
// connected to the X server.
void TestWindowChoice::probeListeningForXftDpiEndsWithProgram()
{
    REQUIRE_DESKTOP(DesktopSession::Kde);
    DesktopSession session(DesktopSession::Kde, 2);
    session.setXClientsScaleThemselves(true);
    QVERIFY2(session.start(), qPrintable(session.log()));

    ScopedProcess helper(ScopedProcess::Group::Own);
    helper.setProcessEnvironment(session.environment());
    helper.start(QStringLiteral(VESKER_CHOICE_HELPER), {});
    QVERIFY(helper.waitForStarted());
    const pid_t program = helper.startedProcessId();
    // The program and the probe's child, for the three seconds it listens.
    QVERIFY(QTest::qWaitFor([&] { return ScopedProcess::groupMembers(program).size() >= 2; }, 3000));
    ::kill(program, SIGKILL);
    QVERIFY(helper.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(ScopedProcess::groupMembers(program).isEmpty(), 5000);
}

VESKER_TEST_MAIN(TestWindowChoice)
#include "tst_windowchoice.moc"
