// The states of the xdg-activation requests, on real compositors the test
// starts on private sockets: sway, which offers the protocol, and weston,
// which does not. A helper program makes the requests on its own Qt Wayland
// connection and reports each change of state and each answer. (A
// connection that fails ends the Qt program itself, so the broken state is
// never seen from outside.) A compositor that never answers (stopped) must
// not keep the requests looking for answers for good. And the mark the
// real window gets on sway while the user works in another program.
#include "clientenvironment.h"
#include "commandrunner.h"
#include "displayservers.h"
#include "programnames.h"
#include "requireprograms.h"
#include "testmain.h"
#include "virtualpointer.h"
#include "windowhelper.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <csignal>

class TestWaylandActivation : public QObject
{
    Q_OBJECT

private slots:
    void statesFollowTheCompositor_data();
    void statesFollowTheCompositor();
    void unansweredRequestStopsLooking();
    void markWithoutFocusOnSway_data();
    void markWithoutFocusOnSway();
};

void TestWaylandActivation::statesFollowTheCompositor_data()
{
    QTest::addColumn<int>("kind");
    // "> command" goes to the helper once every line before it has come;
    // the others are what it reports, in this order.
    QTest::addColumn<QByteArrayList>("script");

    const int sway = Compositor::Sway;
    const int weston = Compositor::Weston;
    QTest::newRow("offered: a request while listing waits, then goes out")
        << sway << QByteArrayList{"> new request", "state Listing", "request true", "state Offered", "answered used"};
    QTest::newRow("offered: a request goes out at once")
        << sway
        << QByteArrayList{"> new", "state Listing", "state Offered", "> request", "request true", "answered used"};
    QTest::newRow("offered: the answer for a window without surface is dropped")
        << sway << QByteArrayList{"> new",        "state Listing",    "state Offered", "> request-hidden",
                                  "request true", "answered dropped", "> request",     "request true",
                                  "answered used"};
    QTest::newRow("offered: the answer for a window gone meanwhile is dropped")
        << sway << QByteArrayList{"> new",          "state Listing", "state Offered",
                                  "> request-gone", "request true",  "answered dropped",
                                  "> request",      "request true",  "answered used"};
    QTest::newRow("not offered: a request while listing is dropped, later ones refused")
        << weston << QByteArrayList{"> new request",    "state Listing", "request true",
                                    "state NotOffered", "> request",     "request false"};
}

void TestWaylandActivation::statesFollowTheCompositor()
{
    QFETCH(int, kind);
    QFETCH(QByteArrayList, script);
    REQUIRE_PROGRAMS(kind == Compositor::Sway ? "sway" : "weston");

    Compositor compositor{Compositor::Kind(kind)};
    QVERIFY2(compositor.start(), qPrintable(compositor.log()));
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", compositor.socket());
    env.insert("QT_QPA_PLATFORM", "wayland");
    WindowHelper helper;
    QVERIFY2(helper.start(env), qPrintable(helper.errors()));

    for (const QByteArray &step : std::as_const(script)) {
        if (step.startsWith("> ")) {
            helper.command(step.mid(2).constData());
            continue;
        }
        QByteArray line;
        QVERIFY2(helper.nextLine(&line, 20000),
                 qPrintable("no \"" + step + "\": " + helper.errors() + compositor.log()));
        QCOMPARE(line, step);
    }
    helper.finish();
    // Nothing more came: no answer for a request that was dropped.
    QCOMPARE(helper.untaken(), QByteArray());
}

// A token sway never answers (sway stopped, as a hung compositor) is looked
// for only a while, not by a timer that wakes the program for good; the
// late answer is handled with the next request.
void TestWaylandActivation::unansweredRequestStopsLooking()
{
    REQUIRE_PROGRAMS("sway");
    Compositor sway{Compositor::Sway};
    QVERIFY2(sway.start(), qPrintable(sway.log()));
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", sway.socket());
    env.insert("QT_QPA_PLATFORM", "wayland");
    WindowHelper helper;
    QVERIFY2(helper.start(env), qPrintable(helper.errors()));
    const auto expect = [&](const QByteArray &step, int timeout) {
        QByteArray line;
        return helper.nextLine(&line, timeout) && line == step;
    };
    helper.command("new");
    QVERIFY(expect("state Listing", 20000));
    QVERIFY(expect("state Offered", 20000));

    QVERIFY(::kill(pid_t(sway.pid()), SIGSTOP) == 0);
    helper.command("request");
    QVERIFY(expect("request true", 20000));
    helper.command("idle");
    // Five seconds of patience, and room for a loaded machine.
    const bool idle = expect("idle", 30000);
    ::kill(pid_t(sway.pid()), SIGCONT);
    QVERIFY2(idle, "still looking for an answer that never came");

    helper.command("request");
    QVERIFY(expect("request true", 20000));
    QVERIFY(expect("answered used", 20000));
    QVERIFY(expect("answered used", 20000));
    helper.finish();
}

void TestWaylandActivation::markWithoutFocusOnSway_data()
{
    QTest::addColumn<bool>("pointerOver"); // the pointer moved onto the timer after the user's input

    QTest::newRow("the user working in another program") << false;
    // The pointer's entry gives the timer an input serial newer than the
    // user's last press.
    QTest::newRow("... and the pointer passed over the timer") << true;
}

// sway marks the window urgent and leaves the focus where the user clicked
// and typed (real input through sway's seat: a virtual pointer and
// keyboard), also for a window that has had no input of its own (sway
// refuses a token that names a serial the window was never given); a real
// click on the window clears the mark.
void TestWaylandActivation::markWithoutFocusOnSway()
{
    QFETCH(bool, pointerOver);
    REQUIRE_PROGRAMS("sway", "wtype");
    Compositor sway{Compositor::Sway};
    QVERIFY2(sway.start(), qPrintable(sway.log()));
    // sway's default focuses whatever window the pointer enters: the user's
    // setting, not the program's request, would take the focus.
    QVERIFY(sway.swaymsg({QStringLiteral("focus_follows_mouse no")}, nullptr));
    QProcessEnvironment env = cleanEnvironment();
    env.insert("WAYLAND_DISPLAY", sway.socket());
    env.insert("QT_QPA_PLATFORM", "wayland");
    const QString program = QStringLiteral(VESKER_WINDOW_HELPER);
    WindowHelper timer;
    QVERIFY2(timer.launch(program, env, {QStringLiteral("--no-pointer")}) && timer.waitFor("ready"),
             qPrintable(timer.errors()));
    QTRY_VERIFY_WITH_TIMEOUT(sway.view(windowCaption).found, 20000);
    WindowHelper other;
    QVERIFY2(other.launch(program, env, {QStringLiteral("--other")}) && other.waitFor("ready"),
             qPrintable(other.errors()));
    const QString otherTitle = QStringLiteral("Other");
    QTRY_VERIFY_WITH_TIMEOUT(sway.view(otherTitle).focused, 20000);

    // Other is tiled across the output, the timer floats over it.
    QByteArray tree;
    QVERIFY(sway.swaymsg({"-t", "get_tree", "--raw"}, &tree));
    const QJsonObject root = QJsonDocument::fromJson(tree).object().value("rect").toObject();
    const QSize layout(root.value("width").toInt(), root.value("height").toInt());
    const QRect timerRect = sway.view(windowCaption).rect;
    const QRect otherRect = sway.view(otherTitle).rect;
    const QPoint inOther(otherRect.left() + 20, otherRect.bottom() - 20);
    QVERIFY2(!timerRect.isEmpty() && otherRect.contains(inOther) && !timerRect.contains(inOther),
             qPrintable(QString::fromUtf8(tree)));
    VirtualPointer pointer;
    QVERIFY2(pointer.open(sway.socket()), "sway offers no virtual pointer");
    // Qt takes up the seat's new pointer only as sway announces it: moved
    // again until Other has seen it enter.
    QDeadlineTimer entering(30000);
    do
        QVERIFY(pointer.moveTo(inOther, layout) && pointer.moveTo(inOther + QPoint(1, 1), layout));
    while (!other.waitFor("pointer", 1000) && !entering.hasExpired());
    QVERIFY2(other.waitFor("pointer", 0), qPrintable(other.errors()));
    QVERIFY(pointer.click());
    QVERIFY2(other.waitFor("input"), qPrintable(other.errors()));
    // sway offers the seat's keyboard only while wtype's is there, and Qt
    // takes it up only then: typed again until Other has its key.
    QDeadlineTimer typing(30000);
    QByteArray why;
    do {
        const CommandResult typed = runCommand(QStringLiteral("wtype"),
                                               {QStringLiteral("-s"), QStringLiteral("200"), QStringLiteral("a")}, env);
        why = typed.err;
    } while (!other.waitFor("key", 1000) && !typing.hasExpired());
    QVERIFY2(other.waitFor("key", 0), qPrintable(why + other.errors()));
    if (pointerOver) {
        QVERIFY(pointer.moveTo(timerRect.center(), layout));
        QVERIFY2(timer.waitFor("pointer"), qPrintable(timer.errors()));
    }
    QVERIFY(sway.view(otherTitle).focused);

    timer.command("start");
    QVERIFY2(timer.waitFor("sets 1"), qPrintable(timer.errors()));
    QTRY_VERIFY_WITH_TIMEOUT(sway.view(windowCaption).urgent, 10000);
    QTest::qWait(4000); // past the flashes: nothing is due to change
    const Compositor::View marked = sway.view(windowCaption);
    QVERIFY(marked.urgent && !marked.focused);
    QVERIFY(sway.view(otherTitle).focused);

    // A click on it, as the user comes back to it: the mark goes.
    QVERIFY(pointer.moveTo(timerRect.center(), layout) && pointer.click());
    QTRY_VERIFY_WITH_TIMEOUT(sway.view(windowCaption).focused, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!sway.view(windowCaption).urgent, 10000);
    QCOMPARE(timer.process.state(), QProcess::Running);
}

VESKER_TEST_MAIN(TestWaylandActivation)
#include "tst_waylandactivation.moc"
