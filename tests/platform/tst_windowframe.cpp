// The main window's fixed frame on a real X server with openbox: the user
// cannot drag it to another size, yet it still maximises and minimises.
#include "formfixture.h"
#include "testmain.h"
#include "waitfor.h"
#include "windowfocus.h"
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

// The client area's size as the X server has it: once the window manager
// has answered a round trip, what it did about earlier input is there, while
// Qt may still be reading of it.
static QSize serverSize(const QWidget *w)
{
    QSize size;
    const QStringList lines = xdotool({"getwindowgeometry", "--shell", QString::number(w->winId())}).split('\n');
    for (const QString &line : lines) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// openbox's own state of the window, as it publishes it.
static bool maximised(const QWidget *w)
{
    return xprop(w, "_NET_WM_STATE").contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// Waits until openbox manages the window and Qt knows its frame.
static void waitForFrame(QWidget *w)
{
    QVERIFY(QTest::qWaitForWindowExposed(w, 30000));
    VERIFY_WITHIN(xprop(w, "_NET_FRAME_EXTENTS").contains("="), 30000);
    VERIFY_WITHIN(w->frameGeometry() != w->geometry(), 30000);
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

    const QRect before = f.window->frameGeometry();
    attempt();
    // openbox handles events in order: once it has answered a later
    // question, the drag above has been dealt with.
    QVERIFY(roundTripThroughWindowManager());
    QCOMPARE(serverSize(f.window), size);
    QCOMPARE(f.window->size(), size);
    QCOMPARE(f.window->frameGeometry().size(), before.size());

    // The same drag does resize a sizeable frame, so it did reach the
    // frame's resize area. The new hints first reach the X server (and with
    // them openbox, before anything sent later). openbox passes over the
    // corner's outward drags for a while after the switch (a second or more
    // on Debian 12, however few or many are sent, and longer on Debian
    // testing), so here the drag is made again on each look, each look after
    // a round trip through openbox, within a bound that only catches a hang.
    f.window->setBorderStyle(TForm::bsSizeable);
    VERIFY_WITHIN(!xprop(f.window, "WM_NORMAL_HINTS").contains("resize increment"), 30000);
    VERIFY_WITHIN((attempt(), roundTripThroughWindowManager(), serverSize(f.window) != size), 60000);
    VERIFY_WITHIN(f.window->size() != size, 30000);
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
    QVERIFY(actUntilWindowManagerDid([&] { doubleClick(title()); }, [&] { return maximised(f.window); }));
    VERIFY_WITHIN(f.window->isMaximized(), 30000);
    const QRect available = f.window->screen()->availableGeometry();
    COMPARE_WITHIN(f.window->frameGeometry().size(), available.size(), 30000);
    QVERIFY(f.window->width() > normal.width() && f.window->height() > normal.height());

    for (int i = 0; i < fixed.size(); ++i)
        QCOMPARE(fixed[i]->geometry(), fixedGeometry[i]);
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());

    // The chooser brought back fills the enlarged client area.
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    QVERIFY(f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());

    // The same double click restores the stored size and place.
    QVERIFY(actUntilWindowManagerDid([&] { doubleClick(title()); }, [&] { return !maximised(f.window); }));
    VERIFY_WITHIN(!f.window->isMaximized(), 30000);
    COMPARE_WITHIN(f.window->geometry(), normal, 30000);
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());
}

void TestWindowFrame::minimiseAndRestore()
{
    FormFixture f;
    WAIT_FOR_FRAME(f.window);
    const QRect normal = f.window->geometry();
    f.window->showMinimized();
    VERIFY_WITHIN(f.window->isMinimized(), 30000);
    VERIFY_WITHIN(xprop(f.window, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"), 30000);
    f.window->showNormal();
    VERIFY_WITHIN(!f.window->isMinimized(), 30000);
    COMPARE_WITHIN(f.window->geometry(), normal, 30000);
}

VESKER_TEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
