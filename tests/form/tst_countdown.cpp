// Start, Stop, Restart and the tick that counts a set down.
#include "formfixture.h"
#include "testmain.h"

#include <QElapsedTimer>

// Steps the window through whole sets with hand-made ticks and checks the display, the button
// caption, the counter and the shared globals running, secsLeft and setsDone. A start loads the
// full duration into secsLeft, each tick takes one second and then redraws, and reaching zero
// completes the set. The last test lets the real timer run instead, to check the pace.
class TestCountdown : public QObject
{
    Q_OBJECT

private slots:
    void testEntryCountsFiveSeconds();
    void longDurationShowsAllMinuteDigits();
    void stopFreezesRestartBeginsAgain();
    void startAndStopBetweenTicks();
    void startAfterCompletedSet();
    void display_data();
    void display();
    void setCounterCaption_data();
    void setCounterCaption();
    void realTimerPaceAfterFirstShowing();
};

void TestCountdown::testEntryCountsFiveSeconds()
{
    FormFixture f;
    QVERIFY(f.choose(0));
    QCOMPARE(f.display(), QStringLiteral("01:00"));
    f.clickStart();
    QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
    // The "Test" entry shows a full minute but counts only five seconds, which keeps tests that
    // need a completed set short.
    QCOMPARE(secsLeft, 5);
    // The start itself leaves the display until the first tick.
    QCOMPARE(f.display(), QStringLiteral("01:00"));

    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        f.tick();
        shown << f.display();
    }
    // The second is taken before the display is drawn, so the first tick already shows 4 and never
    // 5.
    QCOMPARE(shown, QStringList({"00:04", "00:03", "00:02", "00:01"}));
    QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
    QVERIFY(f.sounds.isEmpty());

    f.tick();
    QCOMPARE(f.display(), QStringLiteral("00:00"));
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 1"));
    QCOMPARE(running, 0);
    QCOMPARE(secsLeft, 0);
    QCOMPARE(f.sounds.size(), 1);

    // Idle again: further ticks count nothing.
    f.tick(3);
    QCOMPARE(f.display(), QStringLiteral("00:00"));
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 1"));
    QCOMPARE(f.sounds.size(), 1);
}

void TestCountdown::longDurationShowsAllMinuteDigits()
{
    FormFixture f;
    QVERIFY(f.choose(17));
    QCOMPARE(f.display(), QStringLiteral("120:00"));
    f.clickStart();
    f.tick();
    QCOMPARE(f.display(), QStringLiteral("119:59"));
    // One tick takes 7200 to 7199, which is 119 * 60 + 59; the minutes are not folded into hours.
    QCOMPARE(secsLeft, 7199);
}

void TestCountdown::stopFreezesRestartBeginsAgain()
{
    FormFixture f(QTime(7, 0, 0));
    QVERIFY(f.choose(1)); // 5 minutes
    f.clickStart();
    f.tick(10);
    QCOMPARE(f.display(), QStringLiteral("04:50"));
    f.now = QTime(7, 1, 0);
    f.clickStart();
    QCOMPARE(f.startCaption(), QStringLiteral("Restart"));
    QCOMPARE(running, 0);
    const QString status = f.statusLine();
    f.tick(5);
    QCOMPARE(f.display(), QStringLiteral("04:50"));
    // The clock stood at 07:01:00 when Stop was clicked, yet the line is the same: stopping stamps
    // no time.
    QCOMPARE(f.statusLine(), status);

    f.clickStart();
    QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
    QCOMPARE(f.display(), QStringLiteral("04:50"));
    f.tick();
    // Restart does not resume at 290 seconds. It loads 300 again, and the first tick shows 299,
    // while the old 04:50 stays on display until then.
    QCOMPARE(f.display(), QStringLiteral("04:59"));
}

void TestCountdown::startAndStopBetweenTicks()
{
    FormFixture f(QTime(6, 30, 0));
    QVERIFY(f.choose(1));
    f.now = QTime(6, 31, 15);
    f.clickStart();
    f.clickStart();
    // With no tick between the two clicks no second is lost, but the start time has already been
    // stamped.
    QCOMPARE(secsLeft, 300);
    QCOMPARE(f.display(), QStringLiteral("05:00"));
    QCOMPARE(f.startCaption(), QStringLiteral("Restart"));
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 06:31:15   End: 00:00:00"));
}

void TestCountdown::startAfterCompletedSet()
{
    FormFixture f;
    QVERIFY(f.choose(0));
    f.clickStart();
    f.tick(5);
    f.clickStart();
    // The finished set's zero stays on display after the start, although five seconds are loaded
    // again; the next tick shows four.
    QCOMPARE(f.display(), QStringLiteral("00:00"));
    f.tick();
    QCOMPARE(f.display(), QStringLiteral("00:04"));
}

// The big display's rule, through the real tick: it shows what is left
// after the tick took its second.
void TestCountdown::display_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("300") << 300 << "05:00";
    QTest::newRow("299") << 299 << "04:59";
    QTest::newRow("60") << 60 << "01:00";
    QTest::newRow("59") << 59 << "00:59";
    QTest::newRow("1") << 1 << "00:01";
    QTest::newRow("7199") << 7199 << "119:59";
    // Minutes have at least two digits and grow when needed: 5999 is 99 * 60 + 59, and one second
    // more needs a third digit.
    QTest::newRow("5999") << 5999 << "99:59";
    QTest::newRow("6000") << 6000 << "100:00";
}

void TestCountdown::display()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);

    FormFixture f;
    f.clickStart();
    // This must come after the start, which loads secsLeft itself. The extra second is the one the
    // tick takes: 301 becomes 300 and shows 05:00.
    secsLeft = seconds + 1;
    f.tick();
    QCOMPARE(f.display(), text);
}

void TestCountdown::setCounterCaption_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("caption");

    QTest::newRow("first") << 0 << "Completed Sets: 1";
    QTest::newRow("10") << 9 << "Completed Sets: 10";
    QTest::newRow("1000") << 999 << "Completed Sets: 1000";
}

void TestCountdown::setCounterCaption()
{
    QFETCH(int, before);
    QFETCH(QString, caption);

    FormFixture f;
    QVERIFY(f.choose(0));
    // Setting the counter directly saves running hundreds of sets; the caption is checked only
    // once a completed set has rewritten it, here from 9 to 10.
    setsDone = before;
    f.clickStart();
    f.tick(5);
    QCOMPARE(f.counter(), caption);
    QCOMPARE(setsDone, before + 1);
}

// The one-second timer as the first showing leaves it: a "Test" set of five
// ticks ends between four and five seconds after the click (the first tick
// comes within a second of it).
void TestCountdown::realTimerPaceAfterFirstShowing()
{
    // Here the window's own timer delivers the ticks, so the test calls no tick itself and has to
    // wait in real time.
    FormFixture f(QTime(10, 0, 0), FormFixture::Ticks::FromTimer);
    QVERIFY(f.choose(0));
    QElapsedTimer sinceClick;
    qint64 completedAfter = -1;
    connect(f.window->SecTimer, &TTimer::OnTimer, this, [&] {
        // Only the first tick that sees the completed set is recorded, so later ticks cannot
        // overwrite the time. Ticks before the click find setsDone still 0 and do not read the
        // unstarted stopwatch.
        if (completedAfter < 0 && setsDone == 1)
            completedAfter = sinceClick.elapsed();
    });
    sinceClick.start();
    f.clickStart();
    QTRY_VERIFY_WITH_TIMEOUT(completedAfter >= 0, 10000);
    // The expected four to five seconds get 100 ms of slack below and 200 ms above; the ten
    // seconds above only limit the wait.
    QVERIFY2(completedAfter >= 3900 && completedAfter <= 5200,
             qPrintable(QString("completed %1 ms after the click").arg(completedAfter)));
}

VESKER_TEST_MAIN(TestCountdown)
#include "tst_countdown.moc"
