// The clock line and the status line: their formats, the 12-hour rule and
// which events rewrite them.
#include "formfixture.h"
#include "testmain.h"

// Sets the fixture's clock by hand, drives the window with ticks, clicks and duration choices, and
// compares the complete text of the clock and status lines. Together the tests pin down which
// event stamps which time: a tick refreshes the clock line, a start or a choice stamps the start
// time, and only a completed set brings a new end time.
class TestClockLines : public QObject
{
    Q_OBJECT

private slots:
    void twelveHourClock_data();
    void twelveHourClock();
    void statusAcrossNoon();
    void startAfterCompletedSetShowsEarlierEnd();
    void whatRewritesTheLines_data();
    void whatRewritesTheLines();
};

void TestClockLines::twelveHourClock_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("shown");

    // Only hours above 12 lose 12: 13 becomes 01 and 23 becomes 11, while 0 and 12 stay as they
    // are.
    QTest::newRow("midnight stays 00") << QTime(0, 30, 15) << "00:30:15";
    QTest::newRow("01") << QTime(1, 2, 3) << "01:02:03";
    QTest::newRow("noon") << QTime(12, 0, 0) << "12:00:00";
    QTest::newRow("13 is 01") << QTime(13, 0, 0) << "01:00:00";
    QTest::newRow("last second") << QTime(23, 59, 59) << "11:59:59";
}

void TestClockLines::twelveHourClock()
{
    QFETCH(QTime, time);
    QFETCH(QString, shown);

    FormFixture f(time);
    QCOMPARE(f.clockLine(), "Time: " + shown + "   CurMax: 21");
    QCOMPARE(f.statusLine(), "Start: " + shown + "   End: 00:00:00");
    // A tick moves the clock on by one second, so starting one second early makes it land exactly
    // on the time under test.
    f.now = time.addSecs(-1);
    f.tick();
    QCOMPARE(f.clockLine(), "Time: " + shown + "   CurMax: 21");
}

void TestClockLines::statusAcrossNoon()
{
    FormFixture f(QTime(12, 57, 0));
    if (!f.choose(1))
        return;
    f.now = QTime(12, 58, 0);
    f.clickStart();
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 12:58:00   End: 00:00:00"));
    // The 5-minute entry needs 300 ticks, which carry the clock from 12:58:00 to 13:03:00 and
    // complete the set.
    f.tick(300);
    QCOMPARE(f.now, QTime(13, 3, 0));
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 12:58:00   End: 01:03:00"));
    QCOMPARE(f.clockLine(), QStringLiteral("Time: 01:03:00   CurMax:  5"));
    // The stored end time keeps the 24-hour value 13; only the text shows 01.
    QCOMPARE(endTime.wHour, 13);
}

void TestClockLines::startAfterCompletedSetShowsEarlierEnd()
{
    FormFixture f(QTime(9, 0, 0));
    if (!f.choose(0))
        return;
    f.clickStart();
    f.tick(5);
    f.now = QTime(9, 10, 0);
    f.clickStart();
    // A new start replaces the start time alone. The end stays at 09:00:05, five ticks after the
    // first start at 09:00:00.
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 09:10:00   End: 09:00:05"));
}

// Each event, run at a later time than the set-up, either rewrites a line
// with that time or leaves it as it was.
void TestClockLines::whatRewritesTheLines_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("clockRewritten");
    QTest::addColumn<bool>("statusRewritten");

    QTest::newRow("tick") << "tick" << true << false;
    QTest::newRow("start") << "start" << false << true;
    QTest::newRow("stop") << "stop" << false << false;
    QTest::newRow("open chooser") << "setmax" << false << false;
    QTest::newRow("choice") << "choose" << true << true;
    QTest::newRow("test sound") << "noise" << false << false;
}

void TestClockLines::whatRewritesTheLines()
{
    QFETCH(QString, event);
    QFETCH(bool, clockRewritten);
    QFETCH(bool, statusRewritten);

    FormFixture f(QTime(3, 0, 0));
    // A click stops only a running countdown, so one is started here, before the lines are saved;
    // its own start stamp then does not count as a change.
    if (event == "stop")
        f.clickStart();
    const QString clock = f.clockLine();
    const QString status = f.statusLine();
    f.now = QTime(4, 44, 44);
    if (event == "tick")
        f.tick();
    else if (event == "start" || event == "stop")
        f.clickStart();
    else if (event == "setmax")
        QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    else if (event == "choose" && !f.choose(3))
        return;
    else if (event == "noise")
        QTest::mouseClick(f.window->STh, Qt::LeftButton);

    QCOMPARE(f.clockLine() != clock, clockRewritten);
    QCOMPARE(f.statusLine() != status, statusRewritten);
    // The last digit is left out because the tick moves the clock to 04:44:45, while a choice
    // shows 04:44:44.
    if (clockRewritten)
        QVERIFY(f.clockLine().startsWith("Time: 04:44:4"));
    if (statusRewritten)
        QVERIFY(f.statusLine().startsWith("Start: 04:44:44   End: 00:00:00"));
}

VESKER_TEST_MAIN(TestClockLines)
#include "tst_clocklines.moc"
