// The window on a real X server with a window manager: focus, the real
// one-second timer, minimising, and closing the running program.
#include "formfixture.h"
#include "scopedprocess.h"
#include "testmain.h"
#include "waitfor.h"
#include "windowfocus.h"
#include "xtools.h"

#include <QProcess>

class TestRealWindow : public QObject
{
    Q_OBJECT

private slots:
    // A window manager that has just started may drop the first windows.
    void initTestCase() { QVERIFY(waitForWindowManager()); }
    void focusStartsOnStartAndTabCyclesButtons();
    void realTimerRunsWholeTestCountdown();
    void minimiseAndRestoreKeepTheCountdown();
    void closingWhileRunningExitsAtOnce();
    void tabSkipsOpenChooserWithNothingSelected();
    void taskBarEntryReadsApplicationTitle();
};

void TestRealWindow::focusStartsOnStartAndTabCyclesButtons()
{
    FormFixture f;
    QVERIFY(makeActive(f.window));
    QTRY_COMPARE(QApplication::focusWidget(), f.window->BTstartH);
    QList<QWidget *> visited;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, QList<QWidget *>({f.window->BTmaximum, f.window->BTcurset, f.window->BTstartH}));
}

void TestRealWindow::realTimerRunsWholeTestCountdown()
{
    FormFixture f(QTime(10, 0, 0), FormFixture::Ticks::FromTimer);
    QVERIFY(f.choose(0));
    QStringList shown;
    connect(
        f.window->SecTimer, &TTimer::OnTimer, this,
        [&] {
            if (running || !shown.isEmpty())
                shown << f.display();
        },
        Qt::QueuedConnection);
    f.clickStart();
    COMPARE_WITHIN(f.counter(), QStringLiteral("Completed Sets: 1"), 30000);
    QTRY_COMPARE(shown.size(), 5);
    QCOMPARE(shown, QStringList({"00:04", "00:03", "00:02", "00:01", "00:00"}));
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    QCOMPARE(f.sounds.size(), 1);
    QCOMPARE(f.flashes.size(), 1);
}

void TestRealWindow::minimiseAndRestoreKeepTheCountdown()
{
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window, 20000));
    QVERIFY(f.choose(1));
    f.clickStart();
    f.window->showMinimized();
    VERIFY_WITHIN(f.window->isMinimized(), 30000);
    f.tick(3);
    f.window->showNormal();
    VERIFY_WITHIN(!f.window->isMinimized(), 30000);
    QVERIFY(QTest::qWaitForWindowExposed(f.window, 20000));
    QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
    QCOMPARE(f.display(), QStringLiteral("04:57"));
    QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), 1);
}

void TestRealWindow::closingWhileRunningExitsAtOnce()
{
    ScopedProcess program;
    program.start(VESKER_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    // By process id: this test program's own windows carry the same caption.
    const WId window = findWindowOf(program.processId(), windowCaption);
    QVERIFY2(window, "the program's window was not found");
    const QString wid = QString::number(window);
    QVERIFY(activateX11Window(window));
    xdotool({"mousemove", "--window", wid, "44", "24", "click", "1"});
    // As a user closes it: the WM_DELETE_WINDOW message the window manager
    // sends for Alt+F4 or its close button, sent here directly, since under
    // load openbox drops now and then a close of a window it has just
    // activated. A bound that only catches a program that stays.
    QVERIFY(closeX11Window(window));
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// By keyboard only: "SetMax" opens the chooser with nothing selected, and
// Tab goes on round the three buttons beneath it.
void TestRealWindow::tabSkipsOpenChooserWithNothingSelected()
{
    FormFixture f;
    QVERIFY(makeActive(f.window));
    QTRY_COMPARE(QApplication::focusWidget(), f.window->BTstartH);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.window->BTmaximum);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), -1);

    QList<QWidget *> visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited,
             QList<QWidget *>({f.window->BTcurset, f.window->BTstartH, f.window->BTmaximum, f.window->BTcurset}));
    // Space on the focused button beneath does not choose anything either.
    QVERIFY(f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), -1);
}

// The program itself, as a task bar reads it from the X server.
void TestRealWindow::taskBarEntryReadsApplicationTitle()
{
    ScopedProcess program;
    program.start(VESKER_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    const WId window = findWindowOf(program.processId(), windowCaption);
    QVERIFY2(window, "the program's window was not found"); // the process ends with `program`
    QCOMPARE(xprop(window, "WM_ICON_NAME").trimmed(), QStringLiteral("WM_ICON_NAME(STRING) = \"Vesker Timer\""));
    QCOMPARE(xprop(window, "_NET_WM_ICON_NAME").trimmed(),
             QStringLiteral("_NET_WM_ICON_NAME(UTF8_STRING) = \"Vesker Timer\""));
    QCOMPARE(xprop(window, "WM_NAME").trimmed(), QStringLiteral("WM_NAME(STRING) = \"%1\"").arg(windowCaption));
    QCOMPARE(xprop(window, "_NET_WM_NAME").trimmed(),
             QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(windowCaption));
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

VESKER_TEST_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
