// The main window's fixed frame on a real X server with openbox: the user
// cannot drag it to another size, yet it still maximises and minimises.
#include "formfixture.h"
#include "testmain.h"
#include "xtools.h"

#include <QScreen>

class TestWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    void windowManagerOffersMinimiseAndMaximise();
    void draggingTheFrameKeepsTheSize_data();
    void draggingTheFrameKeepsTheSize();
    void maximiseSpreadsOnlyTheChooser();
    void minimiseAndRestore();
};

static QStringList point(QPoint p)
{
    return {QString::number(p.x()), QString::number(p.y())};
}

// A left-button drag from `from` by `by`, through the X server as a user's.
// (No --sync: xdotool waits for ever when the pointer is already there.)
static void drag(QPoint from, QPoint by)
{
    const QString b = "1";
    QStringList args;
    args << "mousemove" << point(from) << "mousedown" << b;
    // In steps, as a hand moves: past openbox's drag threshold, then on.
    args << "mousemove" << point(from + by / 4) << "mousemove" << point(from + by) << "mouseup" << b;
    xdotool(args);
}

static void doubleClick(QPoint at)
{
    xdotool(QStringList{"mousemove"} + point(at) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
}

// Waits until openbox manages the window and Qt knows its frame.
static void waitForFrame(QWidget *w)
{
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_VERIFY_WITH_TIMEOUT(xprop(w, "_NET_FRAME_EXTENTS").contains("="), 5000);
    QTRY_VERIFY(w->frameGeometry() != w->geometry());
}

#define WAIT_FOR_FRAME(w)                                                                                              \
    do {                                                                                                               \
        waitForFrame(w);                                                                                               \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

void TestWindowFrame::windowManagerOffersMinimiseAndMaximise()
{
    FormFixture f;
    WAIT_FOR_FRAME(f.window);
    const QString actions = xprop(f.window, "_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"), qPrintable(actions));
    QVERIFY2(actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT"), qPrintable(actions));
    QVERIFY2(actions.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(actions));
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions));
}

void TestWindowFrame::draggingTheFrameKeepsTheSize_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("bottom-right corner") << "bottom-right";
    QTest::newRow("right edge") << "right";
    QTest::newRow("bottom edge") << "bottom";
    QTest::newRow("left edge") << "left";
    QTest::newRow("top edge") << "top";
}

void TestWindowFrame::draggingTheFrameKeepsTheSize()
{
    QFETCH(QString, where);

    FormFixture f;
    WAIT_FOR_FRAME(f.window);
    const QSize size(189, 217);
    QCOMPARE(f.window->size(), size);

    const auto attempt = [&] {
        const QRect frame = f.window->frameGeometry();
        const QPoint out(60, 60);
        if (where == "bottom-right")
            drag(frame.bottomRight(), out);
        else if (where == "right")
            drag(QPoint(frame.right(), frame.center().y()), QPoint(60, 0));
        else if (where == "bottom")
            drag(QPoint(frame.center().x(), frame.bottom()), QPoint(0, 60));
        else if (where == "left")
            drag(QPoint(frame.left(), frame.center().y()), QPoint(-60, 0));
        else
            drag(QPoint(frame.center().x(), frame.top()), QPoint(0, -60));
    };

    attempt();
    // openbox handles events in order: once a later move by the title bar
    // has arrived, the drag above has been dealt with too.
    // Now and then openbox loses a synthetic drag that closely follows
    // another, so this one is repeated until it lands.
    const QRect before = f.window->frameGeometry();
    QTRY_VERIFY((drag(f.window->frameGeometry().topLeft() + QPoint(50, 10), QPoint(30, 20)),
                 f.window->frameGeometry().topLeft() != before.topLeft()));
    QCOMPARE(f.window->size(), size);
    QCOMPARE(f.window->frameGeometry().size(), before.size());

    // The same drag does resize a sizeable frame, so it did reach the
    // frame's resize area.
    f.window->setBorderStyle(TForm::bsSizeable);
    QTRY_VERIFY((attempt(), f.window->size() != size));
}

void TestWindowFrame::maximiseSpreadsOnlyTheChooser()
{
    FormFixture f;
    WAIT_FOR_FRAME(f.window);
    const QRect normal = f.window->geometry();
    QList<QWidget *> fixed = {f.window->BTstartH, f.window->STh,    f.window->BTmaximum,
                              f.window->BTcurset, f.window->STtime, f.window->STstatus};
    QList<QRect> fixedGeometry;
    for (QWidget *w : fixed)
        fixedGeometry << w->geometry();
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());

    // A double click on the title bar, as the user maximises.
    const auto title = [&] {
        const QRect frame = f.window->frameGeometry();
        return frame.topLeft() + QPoint(50, (f.window->geometry().top() - frame.top()) / 2);
    };
    doubleClick(title());
    QTRY_VERIFY(f.window->isMaximized());
    const QRect available = f.window->screen()->availableGeometry();
    QTRY_COMPARE(f.window->frameGeometry().size(), available.size());
    QVERIFY(f.window->width() > normal.width() && f.window->height() > normal.height());
    QVERIFY(xprop(f.window, "_NET_WM_STATE").contains("_NET_WM_STATE_MAXIMIZED_HORZ"));

    for (int i = 0; i < fixed.size(); ++i)
        QCOMPARE(fixed[i]->geometry(), fixedGeometry[i]);
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());

    // The chooser brought back fills the enlarged client area.
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    QVERIFY(f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());

    // The same double click restores the stored size and place.
    doubleClick(title());
    QTRY_VERIFY(!f.window->isMaximized());
    QTRY_COMPARE(f.window->geometry(), normal);
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());
}

void TestWindowFrame::minimiseAndRestore()
{
    FormFixture f;
    WAIT_FOR_FRAME(f.window);
    const QRect normal = f.window->geometry();
    f.window->showMinimized();
    QTRY_VERIFY(f.window->isMinimized());
    QTRY_VERIFY(xprop(f.window, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"));
    f.window->showNormal();
    QTRY_VERIFY(!f.window->isMinimized());
    QTRY_COMPARE(f.window->geometry(), normal);
}

VESKER_TEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
