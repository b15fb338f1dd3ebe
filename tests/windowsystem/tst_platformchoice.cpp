// Qt's platform chosen before Qt starts, from what the environment says and
// what the probe saw of the servers: one row per row of
// docs/windowsystem.md's table, and the servers the probe is to ask. (The
// same choice against real servers: tst_windowchoice, tst_nodisplay.)
#include "platformchoice.h"
#include "testmain.h"
#include "windowchoice.h"

#include <QtMath>

using Backend::PlatformChoice;
using Backend::SessionOffer;
using Backend::StartEnvironment;

Q_DECLARE_METATYPE(StartEnvironment)
Q_DECLARE_METATYPE(SessionOffer)
Q_DECLARE_METATYPE(PlatformChoice)

namespace {
enum Setting {
    DecorationSwitch = 1, // QT_WAYLAND_DISABLE_WINDOWDECORATION set by the user
    WaylandSocket = 2,    // WAYLAND_SOCKET set
};

StartEnvironment environment(const QByteArray &x, const QByteArray &wayland, const QByteArray &platform = {},
                             int settings = 0)
{
    StartEnvironment env;
    env.xDisplay = x;
    env.waylandDisplay = wayland;
    env.userPlatform = platform;
    env.decorationSwitchSet = settings & DecorationSwitch;
    env.waylandSocket = settings & WaylandSocket;
    return env;
}

// A 1280x800 logical output at `scale`; a compositor that draws frames
// through xdg-decoration (KWin, sway), or through KDE's older protocol
// alone, or none (mutter, weston).
enum Frames { Xdg, KdeOnly, NoFrames };
const QSize logical(1280, 800);

SessionOffer compositor(double scale, Frames frames = Xdg)
{
    SessionOffer offer;
    offer.waylandAnswers = true;
    offer.serverDecorations = frames != NoFrames;
    offer.xdgDecorations = frames == Xdg;
    offer.outputScale = qCeil(scale);
    offer.realScale = scale;
    offer.logicalExtent = logical;
    return offer;
}

QSize devicePixels(double scale)
{
    return QSize(qRound(logical.width() * scale), qRound(logical.height() * scale));
}

// ... beside an X server that answered, its screen `screen`, Xft.dpi `dpi`.
SessionOffer withX(SessionOffer offer, QSize screen, int dpi)
{
    offer.xAsked = offer.xAnswers = true;
    offer.xScreen = screen;
    offer.xftDpi = dpi;
    return offer;
}

// ... beside an X server asked that did not answer.
SessionOffer silentX(SessionOffer offer = {})
{
    offer.xAsked = true;
    return offer;
}

PlatformChoice chosen(const QByteArray &platform, bool leaveFrame = false)
{
    PlatformChoice choice;
    choice.platform = platform;
    choice.leaveFrame = leaveFrame;
    return choice;
}

PlatformChoice refused(const QByteArray &message)
{
    PlatformChoice choice;
    choice.message = message;
    return choice;
}

PlatformChoice watched(const QByteArray &silence, const QByteArray &failure = PlatformChoice().xFailure)
{
    PlatformChoice choice = chosen("xcb");
    choice.xSilence = silence;
    choice.xFailure = failure;
    return choice;
}
}

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void choiceFollowsTable_data();
    void choiceFollowsTable();
};

void TestPlatformChoice::choiceFollowsTable_data()
{
    QTest::addColumn<StartEnvironment>("env");
    QTest::addColumn<QByteArray>("askX"); // the servers the probe asks; empty: not that one
    QTest::addColumn<QByteArray>("askWayland");
    QTest::addColumn<SessionOffer>("seen"); // what the probe saw of them
    QTest::addColumn<bool>("waits");        // ... and whether it waits for Xft.dpi while it still may come
    QTest::addColumn<PlatformChoice>("expected");

    const QByteArray x = ":7";
    const QByteArray w = "wayland-7";
    const SessionOffer none;
    const SessionOffer kwin5 = withX(compositor(2), logical, 0); // X windows enlarged by the compositor

    // The user's choice always wins; naming Wayland first, the compositor
    // is asked alone for its frame.
    QTest::newRow("the user's xcb") << environment(x, w, "xcb") << QByteArray() << QByteArray() << none << false
                                    << PlatformChoice();
    QTest::newRow("the user's xcb;wayland: nothing asked")
        << environment(x, w, "xcb;wayland") << QByteArray() << QByteArray() << none << false << PlatformChoice();
    QTest::newRow("the user's wayland beside KWin: its frame")
        << environment(x, w, "wayland") << QByteArray() << w << compositor(2) << false << chosen({}, true);
    QTest::newRow("the user's wayland-egl:option, WAYLAND_DISPLAY unset: wayland-0")
        << environment(x, {}, "wayland-egl:option") << QByteArray() << QByteArray("wayland-0") << compositor(1) << false
        << chosen({}, true);
    QTest::newRow("the user's wayland beside weston: Qt's frame")
        << environment({}, w, "wayland") << QByteArray() << w << compositor(1, NoFrames) << false << PlatformChoice();
    QTest::newRow("the user's wayland, WAYLAND_SOCKET: nothing asked")
        << environment({}, w, "wayland", WaylandSocket) << QByteArray() << QByteArray() << none << false
        << PlatformChoice();
    QTest::newRow("the user's wayland, decoration switch set: nothing asked")
        << environment({}, w, "wayland", DecorationSwitch) << QByteArray() << QByteArray() << none << false
        << PlatformChoice();

    // DISPLAY alone: Qt asks the X server, watched for silence.
    QTest::newRow("DISPLAY only: X, watched")
        << environment(x, {}) << QByteArray() << QByteArray() << none << false
        << watched("needs a graphical session (the X display :7 does not answer)");

    // Both there: the comparison (tst_windowchoice has its finer cases).
    // The Wayland plugin's absence leaves Qt the X server after it.
    QTest::newRow("KWin 5.27 at 2, XWayland in logical pixels: Wayland")
        << environment(x, w) << x << w << kwin5 << false << chosen("wayland;xcb", true);
    QTest::newRow("KWin 5.27 at 2, the user's decoration switch: Wayland, as set")
        << environment(x, w, {}, DecorationSwitch) << x << w << kwin5 << false << chosen("wayland;xcb");
    QTest::newRow("KDE's server decorations alone at 2: Wayland, Qt asks by its own")
        << environment(x, w) << x << w << withX(compositor(2, KdeOnly), logical, 0) << false << chosen("wayland;xcb");
    QTest::newRow("KWin 6 at 1.25, Xft.dpi 120: X")
        << environment(x, w) << x << w << withX(compositor(1.25), devicePixels(1.25), 120) << false << chosen("xcb");
    QTest::newRow("KWin 6 at 2, Xft.dpi not yet published: waited for, Wayland without it")
        << environment(x, w) << x << w << withX(compositor(2), devicePixels(2), 0) << true
        << chosen("wayland;xcb", true);
    QTest::newRow("KWin 6 at 2, Xft.dpi 192 published in the wait: X")
        << environment(x, w) << x << w << withX(compositor(2), devicePixels(2), 192) << false << chosen("xcb");
    QTest::newRow("KWin 6 at 1.5, Xft.dpi 120 below the scale: Wayland")
        << environment(x, w) << x << w << withX(compositor(1.5), devicePixels(1.5), 120) << false
        << chosen("wayland;xcb", true);
    QTest::newRow("sway at 2 beside Xvfb, Xft.dpi 192: X")
        << environment(x, w) << x << w << withX(compositor(2), QSize(1280, 1024), 192) << false << chosen("xcb");
    QTest::newRow("sway at 2 beside Xvfb, no Xft.dpi: Wayland, not waited for")
        << environment(x, w) << x << w << withX(compositor(2), QSize(1280, 1024), 0) << false
        << chosen("wayland;xcb", true);
    QTest::newRow("sway at 1: X") << environment(x, w) << x << w << withX(compositor(1), logical, 0) << false
                                  << chosen("xcb");
    QTest::newRow("mutter at 2, no frames: X")
        << environment(x, w) << x << w << withX(compositor(2, NoFrames), devicePixels(2), 192) << false
        << chosen("xcb");

    // Only the compositor there: Wayland; where the X server could not be
    // asked, Qt's order (the X server only without the Wayland plugin).
    QTest::newRow("compositor alone") << environment({}, w) << QByteArray() << w << compositor(2) << false
                                      << chosen("wayland", true);
    QTest::newRow("compositor, silent X server")
        << environment(x, w) << x << w << silentX(compositor(1, NoFrames)) << false << chosen("wayland");
    QTest::newRow("compositor, X server not asked")
        << environment(x, w) << x << w << compositor(2) << false << chosen("wayland;xcb", true);

    // Neither answers.
    QTest::newRow("nothing set") << environment({}, {}) << QByteArray() << QByteArray() << none << false
                                 << refused("needs a graphical session (no DISPLAY or WAYLAND_DISPLAY set)");
    QTest::newRow("silent compositor alone")
        << environment({}, w) << QByteArray() << w << none << false
        << refused("needs a graphical session (no Wayland compositor answers at WAYLAND_DISPLAY wayland-7)");
    QTest::newRow("silent compositor, silent X server")
        << environment(x, w) << x << w << silentX() << false
        << refused("needs a graphical session (the X display :7 cannot be opened and no Wayland compositor "
                   "answers at wayland-7)");
    QTest::newRow("silent compositor, X server not asked: X, watched")
        << environment(x, w) << x << w << none << false
        << watched("needs a graphical session (the X display :7 does not answer and no Wayland compositor "
                   "answers at wayland-7)",
                   "needs a graphical session (the X display :7 cannot be opened and no Wayland compositor "
                   "answers at wayland-7)");
}

void TestPlatformChoice::choiceFollowsTable()
{
    QFETCH(StartEnvironment, env);
    QFETCH(QByteArray, askX);
    QFETCH(QByteArray, askWayland);
    QFETCH(SessionOffer, seen);
    QFETCH(bool, waits);
    QFETCH(PlatformChoice, expected);

    const Backend::ServersToAsk ask = Backend::serversToAsk(env);
    QCOMPARE(ask.x, askX);
    QCOMPARE(ask.wayland, askWayland);
    // While the probe still listens for Xft.dpi (never so in what it
    // returns).
    SessionOffer listening = seen;
    listening.xftDpiMayFollow = seen.xAnswers && seen.xftDpi == 0;
    QCOMPARE(Backend::awaitsXftDpi(listening), waits);

    const PlatformChoice choice = Backend::choosePlatform(env, seen);
    QCOMPARE(choice.platform, expected.platform);
    QCOMPARE(choice.message, expected.message);
    QCOMPARE(choice.xSilence, expected.xSilence);
    QCOMPARE(choice.xFailure, expected.xFailure);
    QCOMPARE(choice.leaveFrame, expected.leaveFrame);
}

VESKER_TEST_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
