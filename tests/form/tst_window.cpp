// The window as the definition builds it and as the first showing leaves it.
#include "formfixture.h"
#include "modalanswer.h"
#include "testmain.h"

#include <QFontInfo>

// Checks the window in two stages: as its constructor leaves it, and after the first showing has
// set up the idle state. Tests of the first stage call FormFixture::resetState() and build a TMain
// that is never shown; the others use a FormFixture, whose window is already showing. The program
// keeps its state in globals such as running, secsLeft and maxSecs, which outlive a window, so the
// reset has to come before the window is built. The later tests cover resizing and the keyboard,
// where a ModalAnswer notices the question about clearing the count.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void definition_data();
    void definition();
    void stackingFollowsCreationOrder();
    void beforeFirstShow();
    void firstShow();
    void ticksWhileIdleOnlyRefreshTheClock();
    void staticTextSizesToItsText();
    void maximisedOnlyTheChooserGrows();
    void keyPressesFocusedButton_data();
    void keyPressesFocusedButton();
    void enterElsewherePressesNothing();
};

void TestWindow::definition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("family");

    // Static texts size themselves, so only their top-left is checked.
    QTest::newRow("BTstartH") << "BTstartH" << QRect(8, 8, 73, 32) << "Start" << 16 << "Liberation Sans";
    // The zero size makes the rectangle's size empty, which tells definition() to skip the size
    // check.
    QTest::newRow("STh") << "STh" << QRect(8, 84, 0, 0) << "00:00" << 64 << "Liberation Sans";
    QTest::newRow("BTmaximum") << "BTmaximum" << QRect(104, 8, 73, 32) << "SetMax" << 16 << "Liberation Sans";
    // The caption ends in a blank with no number after it; the count appears only with the first
    // showing.
    QTest::newRow("BTcurset") << "BTcurset" << QRect(8, 52, 169, 24) << "Completed Sets: " << 13 << "Liberation Sans";
    QTest::newRow("STtime") << "STtime" << QRect(4, 192, 0, 0) << "Time: 00:00:00     CurMax: 00" << 11
                            << "Liberation Sans";
    QTest::newRow("STstatus") << "STstatus" << QRect(4, 176, 0, 0) << "Start: 00:00:00 Last: 00:00:00 " << 11
                              << "Liberation Sans";
    QTest::newRow("RGsetMaxMinutes") << "RGsetMaxMinutes" << QRect(0, 0, 189, 217) << " Choose Duration " << 16
                                     << "Liberation Sans";
}

void TestWindow::definition()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, pixelSize);
    QFETCH(QString, family);

    FormFixture::resetState();
    TMain window(nullptr);
    // Looked up by object name as a plain QWidget, because the rows cover controls of different
    // classes. That is also why the caption is read as a property below.
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), geometry.topLeft());
    if (!geometry.size().isEmpty())
        QCOMPARE(control->size(), geometry.size());
    QCOMPARE(control->property("caption").toString(), caption);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QVERIFY(control->font().bold());
    // QFontInfo gives the family actually used for drawing; the font's own family() would only
    // repeat the one asked for, even when it is not installed.
    QCOMPARE(QFontInfo(control->font()).family(), family);

    // From here on the checks concern the window as a whole and do not depend on the row.
    QCOMPARE(window.windowTitle(), windowCaption);
    QCOMPARE(window.size(), QSize(189, 217));
    QCOMPARE(window.pos(), QPoint(477, 387));
    QCOMPARE(window.font().pixelSize(), 11);
    QCOMPARE(window.STh->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(window.SecTimer->enabled());
    QCOMPARE(window.SecTimer->interval(), 1000);
}

// Qt keeps a widget's children in stacking order, lowest first, and raise() or lower() moves them
// within that list. The chooser, created first, therefore starts beneath the other controls.
void TestWindow::stackingFollowsCreationOrder()
{
    FormFixture::resetState();
    TMain window(nullptr);
    QStringList order;
    for (QObject *child : window.children()) {
        // Children that are not widgets have no place in the stacking.
        if (child->isWidgetType())
            order << child->objectName();
    }
    QCOMPARE(order, QStringList({"RGsetMaxMinutes", "BTstartH", "STh", "BTmaximum", "BTcurset", "STtime", "STstatus"}));
}

void TestWindow::beforeFirstShow()
{
    FormFixture::resetState();
    TMain window(nullptr);
    // isVisible() would be false for any control in a window not yet shown; isVisibleTo() asks
    // whether it would appear along with the window.
    QVERIFY(window.RGsetMaxMinutes->isVisibleTo(&window));
    QCOMPARE(window.RGsetMaxMinutes->items(),
             QStringList({"Test", "5", "7", "10", "11", "12", "15", "16", "17", "18", "19", "20", "21", "22", "23",
                          "24", "25", "30"}));
    // The stored selection is applied without running the choice handler.
    QCOMPARE(window.RGsetMaxMinutes->itemIndex(), 8);
    // Still zero although an entry is selected: no duration has been taken over from it yet.
    QCOMPARE(maxSecs, 0);
    QCOMPARE(window.BTcurset->caption(), QStringLiteral("Completed Sets: "));
}

// The first showing hides the chooser, moves the selection from 8 to 10 and sets 21 minutes, which
// is 21 * 60 = 1260 in maxSecs. The labels listed in beforeFirstShow() do not tell what a row
// stands for afterwards: number 10 there reads 19.
void TestWindow::firstShow()
{
    FormFixture f(QTime(10, 20, 30));
    QVERIFY(!f.window->RGsetMaxMinutes->isVisible());
    QCOMPARE(f.display(), QStringLiteral("21:00"));
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 0"));
    QCOMPARE(f.clockLine(), QStringLiteral("Time: 10:20:30   CurMax: 21"));
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 10:20:30   End: 00:00:00"));
    QCOMPARE(f.window->RGsetMaxMinutes->itemCount(), 18);
    QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), 10);
    QCOMPARE(running, 0);
    // While idle the display shows the chosen maximum, not the seconds left, which stay at zero.
    QCOMPARE(secsLeft, 0);
    QCOMPARE(maxSecs, 1260);
    QCOMPARE(defaultItem, 10);
    QVERIFY(f.sounds.isEmpty());

    // Showing again (as after a restore) sets nothing up anew.
    f.clickStart();
    f.window->hide();
    f.window->show();
    QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
    QCOMPARE(running, 1);
}

void TestWindow::ticksWhileIdleOnlyRefreshTheClock()
{
    FormFixture f(QTime(10, 20, 30));
    // Three ticks move the clock from 10:20:30 to 10:20:33. The start time must stand still and
    // secsLeft must stay at 0, not run down to -3.
    f.tick(3);
    QCOMPARE(f.clockLine(), QStringLiteral("Time: 10:20:33   CurMax: 21"));
    QCOMPARE(f.display(), QStringLiteral("21:00"));
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 10:20:30   End: 00:00:00"));
    QCOMPARE(secsLeft, 0);
}

void TestWindow::staticTextSizesToItsText()
{
    FormFixture f;
    TStaticText *big = f.window->STh;
    const QFontMetrics metrics(big->font());
    // The control is its text plus four pixels each way, measured with its own font so that the
    // check does not depend on fixed glyph sizes.
    QCOMPARE(big->geometry(), QRect(8, 84, metrics.horizontalAdvance("21:00") + 4, metrics.height() + 4));
    QVERIFY(big->focusPolicy() == Qt::NoFocus);

    // Six characters run past the client area's right edge and are cut there.
    QVERIFY(f.choose(17));
    QCOMPARE(f.display(), QStringLiteral("120:00"));
    QCOMPARE(big->pos(), QPoint(8, 84));
    // The text grows to the right only: the top-left corner stays put and the width follows the
    // longer text.
    QCOMPARE(big->width(), metrics.horizontalAdvance("120:00") + 4);
    QVERIFY(big->geometry().right() > f.window->rect().right());
}

void TestWindow::maximisedOnlyTheChooserGrows()
{
    FormFixture f;
    // Taken before maximising, to show afterwards that these controls neither moved nor stretched.
    const QRect start = f.window->BTstartH->geometry();
    const QRect big = f.window->STh->geometry();
    f.window->showMaximized();
    // The window manager resizes the window in its own time, so the new width has to be waited
    // for.
    QTRY_VERIFY(f.window->width() > 189);
    QTest::mouseClick(f.window->BTmaximum, Qt::LeftButton);
    // The opened chooser covers the whole client area at its present size, not the 189x217 it was
    // built with.
    QCOMPARE(f.window->RGsetMaxMinutes->geometry(), f.window->rect());
    QCOMPARE(f.window->BTstartH->geometry(), start);
    QCOMPARE(f.window->STh->geometry(), big);
    // Entries spread over the larger area.
    QRadioButton *last = f.window->RGsetMaxMinutes->itemButton(17);
    QVERIFY(last);
    // 189 is the width the chooser was built with, so an entry reaching past it proves that the
    // columns were laid out anew.
    QVERIFY(last->geometry().right() > 189);
}

void TestWindow::keyPressesFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    const struct
    {
        const char *name;
        int key;
        int modifiers;
    } keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    // Three buttons by three keys give nine rows, named like "BTstartH, Space".
    for (const char *button : {"BTstartH", "BTmaximum", "BTcurset"}) {
        for (const auto &key : keys)
            QTest::addRow("%s, %s", button, key.name) << button << key.key << key.modifiers;
    }
}

void TestWindow::keyPressesFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    FormFixture f;
    // A widget gets the keyboard focus only in an active window, so this wait comes before
    // setFocus().
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    auto *target = f.window->findChild<TButton *>(button);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);

    setsDone = 3;
    // Set up for every button, though only BTcurset should bring a box. For the other two it keeps
    // a stray box from blocking the test and lets the last check report it.
    ModalAnswer reply([](QMessageBox *box) { box->done(QMessageBox::No); });
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (button == "BTstartH") {
        QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
        QCOMPARE(running, 1);
    } else if (button == "BTmaximum") {
        QVERIFY(f.window->RGsetMaxMinutes->isVisible());
        // Opening the chooser drops the selection that the first showing left at 10.
        QCOMPARE(f.window->RGsetMaxMinutes->itemIndex(), -1);
    } else {
        QVERIFY(reply.answered());
        QCOMPARE(reply.text, QStringLiteral("Clear the set count?"));
    }
    // The other buttons were not pressed along with it.
    if (button != "BTstartH")
        QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    // Together with the checks on either side, this covers both of the buttons that were not
    // pressed.
    if (button != "BTmaximum")
        QVERIFY(!f.window->RGsetMaxMinutes->isVisible());
    if (button != "BTcurset")
        QVERIFY(!reply.answered());
}

// None of the buttons is the window's default: Enter that reaches the
// window itself presses nothing.
void TestWindow::enterElsewherePressesNothing()
{
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    for (TButton *button : f.window->findChildren<TButton *>()) {
        // Both properties matter: in a dialog, Qt lets an autoDefault button take over Enter even
        // when it was not made the default.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    ModalAnswer reply([](QMessageBox *box) { box->done(QMessageBox::No); });
    // Takes the focus away from the buttons, so that a key press is not simply one for the focused
    // button.
    f.window->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.window, Qt::Key_Return);
    // The keypad's Enter has a key code of its own, so it is tried as well as Return.
    QTest::keyClick(f.window, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    QCOMPARE(running, 0);
    QVERIFY(!f.window->RGsetMaxMinutes->isVisible());
    // A box would have been opened and answered inside the key press.
    QVERIFY(!reply.answered());
}

// The class is declared in a source file, so the moc output included below has to stay: it holds
// the meta-object code through which Qt Test finds the slots.
VESKER_TEST_MAIN(TestWindow)
#include "tst_window.moc"
