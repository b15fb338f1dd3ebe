// The duration chooser: its entries, opening it, and what a choice does.
#include "formfixture.h"
#include "testmain.h"

#include <QSignalSpy>

class TestChooser : public QObject
{
    Q_OBJECT

private slots:
    void entriesInTableOrderSixRowsOfThree();
    void setMaxShowsChooserWithNothingMarked();
    void clickOnFrameDoesNothing();
    void choose_data();
    void choose();
    void choosingDuringCountdownStopsIt_data();
    void choosingDuringCountdownStopsIt();
    void countdownGoesOnBehindOpenChooser();
    void selectionFromCodeRaisesClickAtOnce();
};

// Checks the layout by comparing button positions, so it depends on no pixel sizes.
void TestChooser::entriesInTableOrderSixRowsOfThree()
{
    FormFixture f;
    TRadioGroup *chooser = f.window->RGsetMaxMinutes;
    QCOMPARE(chooser->items(), QStringList({"Test", "5", "7", "10", "11", "12", "13", "15", "17", "20", "21", "22",
                                            "23", "24", "25", "30", "60", "120"}));
    // Down each column first: entries 0-5 on the left, 6-11 in the middle.
    for (int i = 0; i < 18; ++i) {
        const QRect cell = chooser->itemButton(i)->geometry();
        // Entry 8, for example, must share its left edge with entry 6, the head of its column, and
        // its top edge with entry 2, the leftmost of its row.
        const QRect first = chooser->itemButton((i / 6) * 6)->geometry();
        const QRect top = chooser->itemButton(i % 6)->geometry();
        QCOMPARE(cell.x(), first.x());
        QCOMPARE(cell.y(), top.y());
        // Equal edges would also hold if all the buttons lay on one spot, so each must also be
        // strictly below the one before it and, from entry 6 on, strictly right of its neighbour.
        if (i % 6)
            QVERIFY(cell.y() > chooser->itemButton(i - 1)->geometry().y());
        if (i >= 6)
            QVERIFY(cell.x() > chooser->itemButton(i - 6)->geometry().x());
    }
}

void TestChooser::setMaxShowsChooserWithNothingMarked()
{
    FormFixture f;
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    TRadioGroup *chooser = f.window->RGsetMaxMinutes;
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->itemIndex(), -1);
    for (int i = 0; i < chooser->itemCount(); ++i)
        QVERIFY(!chooser->itemButton(i)->isChecked());
    // In front of every other control, covering the whole client area.
    for (QWidget *control : {static_cast<QWidget *>(f.window->BTstartH), static_cast<QWidget *>(f.window->STh),
                             static_cast<QWidget *>(f.window->BTcurset), static_cast<QWidget *>(f.window->STstatus)}) {
        // childAt() gives the innermost child at a point, so the hit may be one of the chooser's
        // buttons instead of the chooser itself.
        QWidget *top = f.window->childAt(control->geometry().center());
        QVERIFY(top == chooser || chooser->isAncestorOf(top));
    }
    QCOMPARE(chooser->geometry(), f.window->rect());
    // Opening the chooser must leave the duration in force untouched: 1260 s is 21 minutes.
    QCOMPARE(maxSecs, 1260);
    QCOMPARE(f.display(), QStringLiteral("21:00"));
}

void TestChooser::clickOnFrameDoesNothing()
{
    FormFixture f;
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    TRadioGroup *chooser = f.window->RGsetMaxMinutes;
    const QString status = f.statusLine();
    // A choice would stamp the current time into the status line, so the clock moves on a minute
    // first; otherwise a wrongly taken click could leave the same text.
    f.now = f.now.addSecs(60);
    QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(20, 6));                      // caption
    QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(1, chooser->height() - 2)); // frame
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->itemIndex(), -1);
    QCOMPARE(f.statusLine(), status);
}

// The index counts from 0 in table order and seconds is the minutes times 60. The display has no
// hours, so 7200 s reads 120:00, and curMax pads the minutes to two places.
void TestChooser::choose_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("curMax");

    QTest::newRow("Test") << 0 << "01:00" << 60 << "CurMax:  1";
    QTest::newRow("5") << 1 << "05:00" << 300 << "CurMax:  5";
    QTest::newRow("21, the current one") << 10 << "21:00" << 1260 << "CurMax: 21";
    QTest::newRow("60") << 16 << "60:00" << 3600 << "CurMax: 60";
    QTest::newRow("120") << 17 << "120:00" << 7200 << "CurMax: 120";
}

void TestChooser::choose()
{
    QFETCH(int, index);
    QFETCH(QString, display);
    QFETCH(int, seconds);
    QFETCH(QString, curMax);

    FormFixture f(QTime(9, 0, 0));
    // Later than the fixture's starting time, so that 09:05:07 in the status line can only come
    // from the choice.
    f.now = QTime(9, 5, 7);
    f.choose(index);
    QVERIFY(!f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), index);
    QCOMPARE(maxSecs, seconds);
    QCOMPARE(f.display(), display);
    QVERIFY(f.clockLine().endsWith(curMax));
    // A choice stamps a start time but starts nothing.
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 09:05:07   End: 00:00:00"));
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    QCOMPARE(running, 0);
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 0"));
}

// Covers a countdown still running and one already stopped; index 10 picks 21 minutes, the
// duration already set, which must stop the countdown just the same.
void TestChooser::choosingDuringCountdownStopsIt_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<int>("index");

    QTest::newRow("running, same duration") << false << 10;
    QTest::newRow("running, other duration") << false << 1;
    QTest::newRow("stopped (Restart)") << true << 1;
}

void TestChooser::choosingDuringCountdownStopsIt()
{
    QFETCH(bool, stopFirst);
    QFETCH(int, index);

    FormFixture f(QTime(8, 0, 0));
    // A count other than zero, so that a choice that reset it would show.
    setsDone = 4;
    f.clickStart();
    f.tick(30);
    if (stopFirst) {
        f.clickStart();
        QCOMPARE(f.startCaption(), QStringLiteral("Restart"));
    }
    f.choose(index);
    QCOMPARE(running, 0);
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    const int full = durationMins[index] * 60;
    QCOMPARE(f.display(), QString::asprintf("%02d:%02d", full / 60, full % 60));
    // The 30 ticks moved the clock from 08:00:00 to 08:00:30, and the choice stamps that time over
    // the one from the first start.
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 08:00:30   End: 00:00:00"));
    QCOMPARE(setsDone, 4);

    // The idle ticks leave the display alone; the next start counts the
    // new duration from its full length.
    f.tick();
    QCOMPARE(f.display(), QString::asprintf("%02d:%02d", full / 60, full % 60));
    f.clickStart();
    f.tick();
    // One second below the full length: index 10 goes from 1260 to 1259 s, shown as 20:59, and
    // index 1 from 05:00 to 04:59.
    QCOMPARE(f.display(), QString::asprintf("%02d:%02d", (full - 1) / 60, (full - 1) % 60));
}

void TestChooser::countdownGoesOnBehindOpenChooser()
{
    FormFixture f;
    // The one-minute entry, with which five ticks are enough to count a set.
    f.choose(0);
    f.clickStart();
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    f.tick(5);
    QVERIFY(f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 1"));
    QCOMPARE(f.sounds.size(), 1);
    QCOMPARE(f.flashes.size(), 1);
    // The ticks and the counted set must not mark an entry in the open chooser.
    QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), -1);
}

// The choice handler relies on this: a selection made in code runs the
// click handler before the setter returns, with the new index in place.
void TestChooser::selectionFromCodeRaisesClickAtOnce()
{
    TRadioGroup group;
    QList<int> seen;
    connect(&group, &TRadioGroup::OnClick, this, [&](TObject *sender) {
        // A mismatch returns from the lambda only, so that index is not recorded.
        QCOMPARE(sender, &group);
        seen << group.itemIndex();
    });
    group.setItems({"a", "b", "c"});
    group.addItem("d");
    group.setItemIndex(2);
    // No event loop has run since the setter, so a queued or delayed click would be missing here.
    // It also shows that setItems() and addItem() raised none.
    QCOMPARE(seen, QList<int>({2}));
    group.setItemIndex(2);  // already selected
    group.setItemIndex(-1); // none
    group.clearItems();
    QCOMPARE(group.itemIndex(), -1);
    // Still the single entry: neither the repeated index, nor -1, nor clearing the list raised a
    // click.
    QCOMPARE(seen, QList<int>({2}));

    // The user picks: once per new entry, never for the selected one.
    group.setItems({"a", "b"});
    group.show();
    QRadioButton *b = group.itemButton(1);
    // A radio button reacts on its indicator and label only, so the click aims near the left edge;
    // the centre of a wide button may lie beyond its text.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    QCOMPARE(seen, QList<int>({2, 1}));
}

// Supplies main(). The runtime folder is set up before the application object exists and removed
// after it is gone.
VESKER_TEST_MAIN(TestChooser)
#include "tst_chooser.moc"
