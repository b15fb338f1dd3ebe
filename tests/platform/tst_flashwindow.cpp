// Flashing a window on a real X server with a window manager: the window's
// _NET_WM_STATE_DEMANDS_ATTENTION as the window manager publishes it, its
// ICCCM urgency hint (which some panels read instead, and which only the
// program clears), and the marks the last flash leaves until the window is
// activated.
#include "flashwindow.h"
#include "testhooks.h"
#include "testmain.h"
#include "windowfocus.h"
#include "xclient.h"
#include "xtools.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

// Watches one window's demands-attention state (through xprop, as the
// window manager publishes it) and its urgency hint, and keeps the sequence
// of values each went through, starting with the first one read, and when
// each state was first seen (milliseconds since the watch started).
class AttentionWatch
{
public:
    explicit AttentionWatch(WId window)
        : id(window)
    {
        clock.start();
        states << read();
        urgent << server.urgencyHint(id);
        times << 0;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            const bool now = read();
            if (now != states.last()) {
                states << now;
                times << clock.elapsed();
            }
            if (server.urgencyHint(id) != urgent.last())
                urgent << !urgent.last();
        });
        poll.start();
    }

    bool read() const { return xprop(id, "_NET_WM_STATE").contains("_NET_WM_STATE_DEMANDS_ATTENTION"); }
    // Either mark, as a panel may read either.
    bool marked() const { return read() || server.urgencyHint(id); }

    WId id;
    XClient server;
    QList<bool> states;
    QList<bool> urgent;
    QList<qint64> times;
    QElapsedTimer clock;
    QTimer poll;
};

class TestFlashWindow : public QObject
{
    Q_OBJECT

private slots:
    // A window manager that has just started may drop the first windows.
    void initTestCase() { QVERIFY(waitForWindowManager()); }
    void init();
    void cleanup();

    void flashesTwiceThenStaysMarked();
    void twoFlashesTakeOneAndAHalfCycles();
    void activationClearsTheMark_data();
    void activationClearsTheMark();
    void activeWindowIsNotLeftMarked();
    void secondRequestWhileMarkedFlashesAgain();
    void newRequestReplacesTheRunningOne_data();
    void newRequestReplacesTheRunningOne();
    void windowDestroyedWhileFlashing();
    void nullWindowDoesNothing();
    void seamReceivesTheRecord();

private:
    void showTarget(const QString &title);

    FLASHWINFO request(std::uint32_t flags, std::uint32_t count) const
    {
        FLASHWINFO info = {};
        info.cbSize = 20;
        info.hwnd = target->windowHandle();
        info.dwFlags = flags;
        info.uCount = count;
        info.dwTimeout = 0;
        return info;
    }

    std::unique_ptr<QWidget> target;
    std::unique_ptr<QWidget> other;
};

using States = QList<bool>;

void TestFlashWindow::init()
{
    // The window manager keeps the focused window from demanding attention
    // (openbox does), so another window holds the focus, as when the user
    // works elsewhere while the timer runs.
    other = std::make_unique<QWidget>();
    other->setWindowTitle("elsewhere");
    other->setGeometry(500, 100, 200, 150);
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(other.get(), 20000));
    showTarget("flash target");
}

// Shows the window to flash, with the focus on the other one.
void TestFlashWindow::showTarget(const QString &title)
{
    target = std::make_unique<QWidget>();
    target->setWindowTitle(title);
    target->setGeometry(100, 100, 200, 150);
    target->setAttribute(Qt::WA_ShowWithoutActivating);
    target->show();
    QVERIFY(QTest::qWaitForWindowExposed(target.get(), 20000));
    QVERIFY(makeActive(other.get()));
    QVERIFY(!target->isActiveWindow());
}

void TestFlashWindow::cleanup()
{
    Platform::Testing::setFlashWindowHandler(nullptr);
    other.reset();
    target.reset();
    // A flash still running ends at its next step, once it finds its
    // window gone; the next test starts with none.
    QTRY_VERIFY(!Platform::Testing::isFlashing());
}

void TestFlashWindow::flashesTwiceThenStaysMarked()
{
    AttentionWatch watch(target->winId());
    QCOMPARE(watch.states, States{false});

    const FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&info));
    QVERIFY(Platform::Testing::isFlashing());

    QTRY_COMPARE_WITH_TIMEOUT(watch.states, (States{false, true, false, true}), 10000);
    QTRY_VERIFY(!Platform::Testing::isFlashing());
    // The flashing is over; the marks stay for whoever looks later, the
    // urgency hint having flashed with the state.
    QVERIFY(watch.read());
    QVERIFY(watch.server.urgencyHint(target->winId()));
    QCOMPARE(watch.states, (States{false, true, false, true}));
    QCOMPARE(watch.urgent, (States{false, true, false, true}));
    QVERIFY(!target->isActiveWindow());
}

// At the default rate (the cursor's blink cycle) two flashes are on, off,
// on: three half cycles, and then the request is over.
void TestFlashWindow::twoFlashesTakeOneAndAHalfCycles()
{
    const int cycle = QGuiApplication::styleHints()->cursorFlashTime();
    QVERIFY(cycle > 0);
    AttentionWatch watch(target->winId());
    const FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&info));
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::isFlashing(), 10000);
    const qint64 ended = watch.clock.elapsed();
    QVERIFY2(ended >= cycle * 13 / 10 && ended <= cycle * 22 / 10,
             qPrintable(QString("the request ran %1 ms at a cycle of %2 ms").arg(ended).arg(cycle)));

    // As the window manager showed it: lit again half a cycle after going
    // dark, and lit ever since.
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, (States{false, true, false, true}), 5000);
    const qint64 darkPhase = watch.times[3] - watch.times[2];
    QVERIFY2(darkPhase >= cycle * 3 / 10 && darkPhase <= cycle * 9 / 10,
             qPrintable(QString("dark for %1 ms between the flashes").arg(darkPhase)));
    QVERIFY2(watch.times[3] >= cycle * 8 / 10 && watch.times[3] <= cycle * 18 / 10,
             qPrintable(QString("lit the second time after %1 ms").arg(watch.times[3])));
}

void TestFlashWindow::activationClearsTheMark_data()
{
    QTest::addColumn<States>("seenBefore");
    QTest::addColumn<bool>("click"); // else a task bar's activation request

    // The user comes to the window while it flashes: the flash ends there.
    QTest::newRow("while flashing, activated by the task bar") << States{false, true} << false;
    QTest::newRow("while flashing, clicked") << States{false, true} << true;
    // ... or later, while the mark lasts.
    QTest::newRow("after the flash, activated by the task bar") << States{false, true, false, true} << false;
    QTest::newRow("after the flash, clicked") << States{false, true, false, true} << true;
}

// The window manager drops its own state as the window is activated; the
// urgency hint goes only because the program clears it.
void TestFlashWindow::activationClearsTheMark()
{
    QFETCH(States, seenBefore);
    QFETCH(bool, click);

    AttentionWatch watch(target->winId());
    const FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&info));
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, seenBefore, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(watch.urgent, seenBefore, 5000);
    if (seenBefore.size() == 4)
        QTRY_VERIFY(!Platform::Testing::isFlashing());

    if (click) {
        const QString id = QString::number(target->winId());
        xdotool({"mousemove", "--window", id, "100", "75", "click", "1"});
        QVERIFY(QTest::qWaitForWindowActive(target.get(), 20000));
    } else {
        QVERIFY(makeActive(target.get()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, seenBefore + States{false}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(watch.urgent, seenBefore + States{false}, 5000);
    QVERIFY(!Platform::Testing::isFlashing());

    // Working elsewhere again brings no mark back: the request is over.
    QVERIFY(makeActive(other.get()));
    QVERIFY(!watch.marked());
    const QList<bool> settled = watch.states;
    QCOMPARE(settled, seenBefore + States{false});
    QCOMPARE(watch.urgent, settled);

    // The next set marks it again.
    QVERIFY(FlashWindowEx(&info));
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, (settled + States{true, false, true}), 10000);
    QTRY_VERIFY(!Platform::Testing::isFlashing());
    QVERIFY(watch.read());
    QTRY_COMPARE_WITH_TIMEOUT(watch.urgent, (settled + States{true, false, true}), 5000);
}

// The user is in the window when the set ends: no mark is left for later.
void TestFlashWindow::activeWindowIsNotLeftMarked()
{
    QVERIFY(makeActive(target.get()));
    AttentionWatch watch(target->winId());
    const FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&info));
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::isFlashing(), 10000);
    QVERIFY(!watch.marked());
    // Not even once the user goes elsewhere.
    QVERIFY(makeActive(other.get()));
    QVERIFY(!watch.marked());
    QCOMPARE(watch.states.last(), false);
    QCOMPARE(watch.urgent.last(), false);
}

// A second set ends while the first one's mark still stands.
void TestFlashWindow::secondRequestWhileMarkedFlashesAgain()
{
    AttentionWatch watch(target->winId());
    const FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&info));
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, (States{false, true, false, true}), 10000);
    QTRY_VERIFY(!Platform::Testing::isFlashing());

    QVERIFY(FlashWindowEx(&info));
    QVERIFY(Platform::Testing::isFlashing());
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, (States{false, true, false, true, false, true}), 10000);
    QTRY_VERIFY(!Platform::Testing::isFlashing());
    QVERIFY(watch.read());
    QCOMPARE(watch.states, (States{false, true, false, true, false, true}));
    QTRY_COMPARE(watch.urgent, (States{false, true, false, true, false, true}));
}

void TestFlashWindow::newRequestReplacesTheRunningOne_data()
{
    QTest::addColumn<int>("onsBefore");

    // Replaced while lit: the lit phase is the new request's first flash.
    QTest::newRow("while on") << 1;
    // Replaced while dark: the new request starts at once.
    QTest::newRow("while off") << 0;
}

void TestFlashWindow::newRequestReplacesTheRunningOne()
{
    QFETCH(int, onsBefore);

    AttentionWatch watch(target->winId());
    const FLASHWINFO first = request(FLASHW_CAPTION | FLASHW_TRAY, 10);
    QVERIFY(FlashWindowEx(&first));
    const States upToReplacement = onsBefore ? States{false, true} : States{false, true, false};
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, upToReplacement, 10000);

    const FLASHWINFO second = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&second));
    const States expected = upToReplacement + (onsBefore ? States{false, true} : States{true, false, true});
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, expected, 10000);
    QTRY_VERIFY(!Platform::Testing::isFlashing());
    QCOMPARE(watch.states, expected);
    QVERIFY(watch.read());
}

void TestFlashWindow::windowDestroyedWhileFlashing()
{
    AttentionWatch watch(target->winId());
    const FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 3);
    QVERIFY(FlashWindowEx(&info));
    QTRY_COMPARE_WITH_TIMEOUT(watch.states, (States{false, true}), 10000);
    watch.poll.stop();
    target.reset();
    QTRY_VERIFY(!Platform::Testing::isFlashing());

    // Flashing works again afterwards, on another window.
    showTarget("second target");
    if (QTest::currentTestFailed())
        return;
    AttentionWatch again(target->winId());
    const FLASHWINFO next = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&next));
    QTRY_COMPARE_WITH_TIMEOUT(again.states, (States{false, true, false, true}), 10000);
}

void TestFlashWindow::nullWindowDoesNothing()
{
    AttentionWatch watch(target->winId());
    FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    info.hwnd = nullptr;
    QVERIFY(!FlashWindowEx(&info));
    QVERIFY(!Platform::Testing::isFlashing());
    QVERIFY(!FlashWindowEx(nullptr));

    // No flash either for a request that asks for none.
    const FLASHWINFO none = request(FLASHW_CAPTION | FLASHW_TRAY, 0);
    QVERIFY(!FlashWindowEx(&none));
    QVERIFY(!Platform::Testing::isFlashing());
    QVERIFY(!watch.marked());
}

void TestFlashWindow::seamReceivesTheRecord()
{
    QList<FLASHWINFO> seen;
    Platform::Testing::setFlashWindowHandler([&](const FLASHWINFO &info) {
        seen << info;
        return seen.size() == 1;
    });
    AttentionWatch watch(target->winId());
    const FLASHWINFO info = request(FLASHW_CAPTION | FLASHW_TRAY, 2);
    QVERIFY(FlashWindowEx(&info));
    QVERIFY(!FlashWindowEx(&info)); // the handler's answer is passed on

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].cbSize, 20u);
    QCOMPARE(seen[0].hwnd, target->windowHandle());
    QCOMPARE(seen[0].dwFlags, 3u);
    QCOMPARE(seen[0].uCount, 2u);
    QCOMPARE(seen[0].dwTimeout, 0u);
    // The window system was not asked.
    QVERIFY(!Platform::Testing::isFlashing());
    QVERIFY(!watch.marked());
}

VESKER_TEST_MAIN(TestFlashWindow)
#include "tst_flashwindow.moc"
