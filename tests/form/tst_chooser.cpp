// The duration chooser: its entries, opening it, and what a choice does.
#include "formfixture.h"
#include "testmain.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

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
    void programChoiceLeavesCountdownRunning();
    void tabStopsOnlyOnTheSelectedEntry_data();
    void tabStopsOnlyOnTheSelectedEntry();
    void clickAnywhereInCellChooses_data();
    void clickAnywhereInCellChooses();
    void refilledListShowsOnlyItsOwnEntries_data();
    void refilledListShowsOnlyItsOwnEntries();
};

void TestChooser::entriesInTableOrderSixRowsOfThree()
{
    FormFixture f;
    TRadioGroup *chooser = f.window->RGsetMaxMinutes;
    QCOMPARE(chooser->items(),
             QStringList({"Test", "5", "7", "10", "11", "12", "13", "15", "17", "20", "21", "22", "23", "24", "25",
                          "30", "60", "120"}));
    // Down each column first: entries 0-5 on the left, 6-11 in the middle.
    for (int i = 0; i < 18; ++i) {
        const QRect cell = chooser->itemButton(i)->geometry();
        const QRect first = chooser->itemButton((i / 6) * 6)->geometry();
        const QRect top = chooser->itemButton(i % 6)->geometry();
        QCOMPARE(cell.x(), first.x());
        QCOMPARE(cell.y(), top.y());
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
        QWidget *top = f.window->childAt(control->geometry().center());
        QVERIFY(top == chooser || chooser->isAncestorOf(top));
    }
    QCOMPARE(chooser->geometry(), f.window->rect());
    QCOMPARE(maxSecs, 1260);
    QCOMPARE(f.display(), QStringLiteral("21:00"));
}

void TestChooser::clickOnFrameDoesNothing()
{
    FormFixture f;
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    TRadioGroup *chooser = f.window->RGsetMaxMinutes;
    const QString status = f.statusLine();
    f.now = f.now.addSecs(60);
    QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(20, 6));                    // caption
    QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(1, chooser->height() - 2)); // frame
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->itemIndex(), -1);
    QCOMPARE(f.statusLine(), status);
}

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
    f.now = QTime(9, 5, 7);
    QVERIFY(f.choose(index));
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
    setsDone = 4;
    f.clickStart();
    f.tick(30);
    if (stopFirst) {
        f.clickStart();
        QCOMPARE(f.startCaption(), QStringLiteral("Restart"));
    }
    QVERIFY(f.choose(index));
    QCOMPARE(running, 0);
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    const int full = durationMins[index] * 60;
    QCOMPARE(f.display(), QString::asprintf("%02d:%02d", full / 60, full % 60));
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 08:00:30   End: 00:00:00"));
    QCOMPARE(setsDone, 4);

    // The idle ticks leave the display alone; the next start counts the
    // new duration from its full length.
    f.tick();
    QCOMPARE(f.display(), QString::asprintf("%02d:%02d", full / 60, full % 60));
    f.clickStart();
    f.tick();
    QCOMPARE(f.display(), QString::asprintf("%02d:%02d", (full - 1) / 60, (full - 1) % 60));
}

void TestChooser::countdownGoesOnBehindOpenChooser()
{
    FormFixture f;
    QVERIFY(f.choose(0));
    f.clickStart();
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    f.tick(5);
    QVERIFY(f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 1"));
    QCOMPARE(f.sounds.size(), 1);
    QCOMPARE(f.flashes.size(), 1);
    QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), -1);
}

// The choice handler relies on this: a selection made in code runs the
// click handler before the setter returns, with the new index in place.
void TestChooser::selectionFromCodeRaisesClickAtOnce()
{
    TRadioGroup group;
    QList<int> seen;
    connect(&group, &TRadioGroup::OnClick, this, [&](TObject *sender) {
        QCOMPARE(sender, &group);
        seen << group.itemIndex();
    });
    group.setItems({"a", "b", "c"});
    group.addItem("d");
    group.setItemIndex(2);
    QCOMPARE(seen, QList<int>({2}));
    group.setItemIndex(2);  // already selected
    group.setItemIndex(-1); // none
    group.clearItems();
    QCOMPARE(group.itemIndex(), -1);
    QCOMPARE(seen, QList<int>({2}));

    // The user picks: once per new entry, never for the selected one.
    group.setItems({"a", "b"});
    group.show();
    QRadioButton *b = group.itemButton(1);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    QCOMPARE(seen, QList<int>({2, 1}));
}

// The program's own call, as the first showing makes it: it takes the
// duration but stops nothing.
void TestChooser::programChoiceLeavesCountdownRunning()
{
    FormFixture f(QTime(8, 0, 0));
    f.clickStart();
    f.tick(30);
    QCOMPARE(secsLeft, 1230);
    const QString status = f.statusLine();
    f.now = QTime(8, 5, 0);

    f.window->RGsetMax(nullptr);
    QCOMPARE(running, 1);
    QCOMPARE(secsLeft, 1230);
    QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
    QCOMPARE(f.statusLine(), status);
    QCOMPARE(maxSecs, 1260);

    // The countdown goes on from where it was.
    f.tick();
    QCOMPARE(secsLeft, 1229);
    QCOMPARE(f.display(), QStringLiteral("20:29"));
}

void TestChooser::tabStopsOnlyOnTheSelectedEntry_data()
{
    QTest::addColumn<int>("selected");

    QTest::newRow("none selected") << -1;
    QTest::newRow("first selected") << 0;
    QTest::newRow("last selected") << 3;
}

// Tab goes round the controls before and after the group, and the group
// adds one stop only while an entry is selected: that entry.
void TestChooser::tabStopsOnlyOnTheSelectedEntry()
{
    QFETCH(int, selected);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QPushButton("before");
    auto *group = new TRadioGroup;
    auto *after = new QPushButton("after");
    layout->addWidget(before);
    layout->addWidget(group);
    layout->addWidget(after);
    group->setColumns(2);
    group->setItems({"a", "b", "c", "d"});
    // Qt keeps the stop on an entry once checked; unselecting must take it.
    group->setItemIndex(1);
    group->setItemIndex(-1);
    group->setItemIndex(selected);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), before);

    // One round through the window's stops.
    QList<QWidget *> stops;
    do {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget();
    } while (stops.last() != before && stops.size() < 10);
    QList<QWidget *> entryStops;
    for (QWidget *stop : std::as_const(stops)) {
        if (group->isAncestorOf(stop))
            entryStops << stop;
    }
    QCOMPARE(entryStops, selected < 0 ? QList<QWidget *>{} : QList<QWidget *>{group->itemButton(selected)});
    for (QWidget *stop : std::as_const(entryStops))
        stops.removeOne(stop);
    QCOMPARE(stops, QList<QWidget *>({after, before}));
}

void TestChooser::clickAnywhereInCellChooses_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("where"); // within the cell, 0..1 each way

    // Near each corner and at the centre of three cells: top left, middle,
    // bottom right.
    const QList<QPair<const char *, QPointF>> points = {
        {"top left", {0.1, 0.1}},     {"top right", {0.9, 0.1}}, {"bottom left", {0.1, 0.9}},
        {"bottom right", {0.9, 0.9}}, {"centre", {0.5, 0.5}},
    };
    for (int index : {0, 10, 17}) {
        for (const auto &point : points)
            QTest::addRow("entry %d, %s", index, point.first) << index << point.second;
    }
}

// The window maximised, so that the cells are much larger than the circles
// and labels in them.
void TestChooser::clickAnywhereInCellChooses()
{
    QFETCH(int, index);
    QFETCH(QPointF, where);

    FormFixture f;
    f.window->showMaximized();
    QTRY_VERIFY(f.window->width() > 2 * 189 && f.window->height() > 2 * 217);
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    TRadioGroup *chooser = f.window->RGsetMaxMinutes;
    QVERIFY(chooser->isVisible());

    // Six rows of three equal cells inside the frame, below the caption.
    const QRect inside = chooser->rect().adjusted(2, chooser->fontMetrics().height(), -2, -2);
    const QSizeF cell(inside.width() / 3.0, inside.height() / 6.0);
    const QPointF cellTopLeft(inside.left() + (index / 6) * cell.width(), inside.top() + (index % 6) * cell.height());
    const QPoint point = (cellTopLeft + QPointF(where.x() * cell.width(), where.y() * cell.height())).toPoint();

    // Through the window, as the pointer delivers it.
    QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, chooser->mapTo(f.window, point));
    QVERIFY(!chooser->isVisible());
    QCOMPARE(chooser->itemIndex(), index);
    QCOMPARE(maxSecs, durationMins[index] * 60);
}

void TestChooser::refilledListShowsOnlyItsOwnEntries_data()
{
    QTest::addColumn<QStringList>("refill");

    QTest::newRow("shorter") << QStringList({"x", "y"});
    QTest::newRow("as long") << QStringList({"x", "y", "z"});
    QTest::newRow("longer") << QStringList({"w", "x", "y", "z", "v"});
}

// An emptied list leaves nothing behind: no entry of the old list shows,
// none of the new ones comes checked, and a pick marks only itself.
void TestChooser::refilledListShowsOnlyItsOwnEntries()
{
    QFETCH(QStringList, refill);

    TRadioGroup group;
    group.resize(189, 217);
    group.setItems({"a", "b", "c"});
    group.setItemIndex(2);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    group.itemButton(2)->setFocus();
    group.clearItems();
    for (const QString &text : std::as_const(refill))
        group.addItem(text);

    QStringList shown;
    for (const QRadioButton *entry : group.findChildren<QRadioButton *>()) {
        if (entry->isVisible())
            shown << entry->text();
        QVERIFY2(!entry->isChecked(), qPrintable(entry->text()));
    }
    shown.sort();
    QStringList expected = refill;
    expected.sort();
    QCOMPARE(shown, expected);
    QCOMPARE(group.items(), refill);
    QCOMPARE(group.itemIndex(), -1);

    QRadioButton *last = group.itemButton(int(refill.size()) - 1);
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(8, last->height() / 2));
    QCOMPARE(group.itemIndex(), int(refill.size()) - 1);
    for (int i = 0; i < group.itemCount(); ++i)
        QCOMPARE(group.itemButton(i)->isChecked(), i == group.itemIndex());
}

VESKER_TEST_MAIN(TestChooser)
#include "tst_chooser.moc"
