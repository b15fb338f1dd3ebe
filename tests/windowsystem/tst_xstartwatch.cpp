// The start with DISPLAY alone against an X server that is slow to answer:
// a real Xvfb behind a relay that holds back its first reply on each
// connection. A server that answers gets the window, however slowly it
// answers Qt, and time the program spends stopped is not the server's
// silence. (A server that never answers: tst_nodisplay.)
#include "clientenvironment.h"
#include "commandrunner.h"
#include "requireprograms.h"
#include "testmain.h"
#include "windowhelper.h"
#include "xrelay.h"
#include "xserver.h"

#include <csignal>

class TestXStartWatch : public QObject
{
    Q_OBJECT

private slots:
    void slowServerGetsWindow_data();
    void slowServerGetsWindow();
    void stoppedProgramIsNotSilence();
};

namespace {
// The platform in the helper's report once its window is shown ("shown
// PLATFORM ..."), or nothing if it ended first.
QByteArray shownOn(WindowHelper &helper)
{
    QByteArray line;
    while (helper.nextLine(&line, 60000)) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() > 1 && words[0] == "shown")
            return words[1];
    }
    return {};
}

QProcessEnvironment besideRelay(const QString &display)
{
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}
}

void TestXStartWatch::slowServerGetsWindow_data()
{
    QTest::addColumn<QList<int>>("holds"); // ms, for the first connection (Qt's), the second, ...

    QTest::newRow("every first reply 2.5 s late") << QList<int>{2500};
    QTest::newRow("every first reply 5 s late") << QList<int>{5000};
    // The watch's own connection shows a server that works; Qt's start is
    // left to finish, past the time the watch gives a silent server.
    QTest::newRow("Qt's first reply 15 s late, the watch's at once") << QList<int>{15000, 0};
}

void TestXStartWatch::slowServerGetsWindow()
{
    QFETCH(QList<int>, holds);
    REQUIRE_PROGRAMS("Xvfb");
    XServer xserver;
    QVERIFY2(!xserver.start().isEmpty(), qPrintable(xserver.log()));
    XRelay relay(xserver.display(), holds);
    const QString display = relay.start();
    QVERIFY(!display.isEmpty());

    WindowHelper helper;
    QVERIFY(helper.launch(QStringLiteral(VESKER_CHOICE_HELPER), besideRelay(display)));
    const QByteArray platform = shownOn(helper);
    QVERIFY2(platform == "xcb", qPrintable(helper.errors()));
}

// Stopped while both its connections wait for their replies, the program is
// continued long after the replies came: it starts.
void TestXStartWatch::stoppedProgramIsNotSilence()
{
    REQUIRE_PROGRAMS("Xvfb");
    XServer xserver;
    QVERIFY2(!xserver.start().isEmpty(), qPrintable(xserver.log()));
    XRelay relay(xserver.display(), {XRelay::untilReleased});
    const QString display = relay.start();
    QVERIFY(!display.isEmpty());

    WindowHelper helper;
    QVERIFY(helper.launch(QStringLiteral(VESKER_CHOICE_HELPER), besideRelay(display)));
    // The watch's own connection: the program is waiting on a slow server.
    QVERIFY2(QTest::qWaitFor([&] { return relay.connections() >= 2; }, 30000), qPrintable(helper.errors()));
    const pid_t program = pid_t(helper.process.processId());
    QVERIFY(::kill(program, SIGSTOP) == 0);
    relay.release();
    const bool passedOn = QTest::qWaitFor([&] { return relay.answered() >= 2; }, 10000);
    // Longer than the watch gives a server that says nothing.
    if (passedOn)
        QTest::qWait(12500);
    ::kill(program, SIGCONT);
    QVERIFY(passedOn);
    const QByteArray platform = shownOn(helper);
    QVERIFY2(platform == "xcb", qPrintable(helper.errors()));
}

VESKER_TEST_MAIN(TestXStartWatch)
#include "tst_xstartwatch.moc"
