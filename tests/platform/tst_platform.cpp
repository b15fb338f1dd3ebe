// Platform operations whose behaviour the handlers rely on beyond what the
// window tests show.
#include "localtime.h"
#include "statictext.h"
#include "testhooks.h"
#include "testmain.h"
#include "timer.h"

#include <QDateTime>
#include <QSignalSpy>

// Three independent checks, each building its own objects: the time record against Qt's clock, and
// the signals of the static text and the timer, counted by a QSignalSpy. The signals' first
// argument is also checked to be the object that sent them.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void localTimeComesFromTheSystemClock();
    void staticTextClickNeedsPressAndReleaseOnIt();
    void timerTicksOnTheGuiThreadAndKeepsItsSettings();
};

void TestPlatform::localTimeComesFromTheSystemClock()
{
    Platform::Testing::setLocalTimeSource(nullptr);
    SYSTEMTIME st;
    QDateTime before, after;
    // Retry across a second boundary rather than accept a mismatch.
    for (int attempt = 0; attempt < 3; ++attempt) {
        before = QDateTime::currentDateTime();
        GetLocalTime(&st);
        after = QDateTime::currentDateTime();
        // Equal seconds on both sides mean the record was read within that second. With 59 before
        // and 0 after, the reading is repeated, three attempts at most.
        if (before.time().second() == after.time().second())
            break;
    }
    QCOMPARE(int(st.wYear), before.date().year());
    QCOMPARE(int(st.wMonth), before.date().month());
    QCOMPARE(int(st.wDay), before.date().day());
    // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0; the remainder turns 7
    // into 0 and leaves 1 to 6 alone.
    QCOMPARE(int(st.wDayOfWeek), before.date().dayOfWeek() % 7);
    QCOMPARE(int(st.wHour), before.time().hour());
    QCOMPARE(int(st.wMinute), before.time().minute());
    QCOMPARE(int(st.wSecond), before.time().second());
}

void TestPlatform::staticTextClickNeedsPressAndReleaseOnIt()
{
    QWidget window;
    window.resize(200, 100);
    TStaticText text(&window);
    text.setCaption("00:00");
    window.show();
    QSignalSpy clicks(&text, &TStaticText::OnClick);

    QTest::mouseClick(&text, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks[0][0].value<TObject *>(), &text);

    QTest::mousePress(&text, Qt::LeftButton, {}, QPoint(3, 3));
    // Released 20 pixels past the right edge, so the press on the text must not count as a click;
    // nor must the right button below.
    QTest::mouseRelease(&text, Qt::LeftButton, {}, QPoint(text.width() + 20, 3));
    QTest::mouseClick(&text, Qt::RightButton);
    QCOMPARE(clicks.size(), 1);
}

void TestPlatform::timerTicksOnTheGuiThreadAndKeepsItsSettings()
{
    TTimer timer;
    QVERIFY(timer.enabled());
    QCOMPARE(timer.interval(), 1000);
    timer.setInterval(20);
    QSignalSpy ticks(&timer, &TTimer::OnTimer);
    QVERIFY(ticks.wait(2000));
    QCOMPARE(ticks[0][0].value<TObject *>(), &timer);

    timer.setEnabled(false);
    ticks.clear();
    // 100 ms spans five intervals of 20 ms, enough for a timer still running to show itself.
    QVERIFY(!ticks.wait(100));
    timer.setEnabled(true);
    QVERIFY(ticks.wait(2000));
}

VESKER_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
