// The states of the xdg-activation requests, on real compositors the test
// starts on private sockets: sway, which offers the protocol, and weston,
// which does not. A helper program makes the requests on its own Qt Wayland
// connection and reports each change of state and each answer. (A
// connection that fails ends the Qt program itself, so the broken state is
// never seen from outside.)
#include "clientenvironment.h"
#include "displayservers.h"
#include "testmain.h"
#include "windowhelper.h"

#include <QProcessEnvironment>

class TestWaylandActivation : public QObject
{
    Q_OBJECT

private slots:
    void statesFollowTheCompositor_data();
    void statesFollowTheCompositor();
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
    if (!haveProgram(kind == Compositor::Sway ? "sway" : "weston"))
        QSKIP("needs sway and weston (scripts/install-deps.sh test)");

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

VESKER_TEST_MAIN(TestWaylandActivation)
#include "tst_waylandactivation.moc"
