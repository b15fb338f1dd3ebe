// The end-of-set signal, the test sound and clearing the set count.
#include "formfixture.h"
#include "modalanswer.h"
#include "testmain.h"

#include <QPushButton>

// Drives the form through countdowns with simulated ticks and checks what the end of a set brings:
// a sound, a window flash, an end time and a higher count. Sounds and flashes are read from lists
// on the fixture, so a signal given twice shows up as a wrong list size. Tests that open the
// question about clearing the count set up a ModalAnswer before the click, because the click does
// not return until the box is closed. The _data slots supply the rows for the test slot of the
// same name.
class TestEndOfSet : public QObject
{
    Q_OBJECT

private slots:
    void completedSetSignals();
    void testSoundPlaysAndNothingElse();
    void startupAsksNothing();
    void clearAnswers_data();
    void clearAnswers();
    void setCompletesBehindTheQuestion_data();
    void setCompletesBehindTheQuestion();
};

void TestEndOfSet::completedSetSignals()
{
    FormFixture f(QTime(14, 0, 0));
    if (!f.choose(0))
        return;
    f.clickStart();
    // Row 0 counts down five seconds: four ticks leave one, so nothing may sound yet, and the
    // fifth ends the set at 14:00:05.
    f.tick(4);
    QVERIFY(f.sounds.isEmpty());
    QVERIFY(f.flashes.isEmpty());
    f.tick();

    QCOMPARE(f.sounds.size(), 1);
    QCOMPARE(f.sounds[0].path, QByteArray(chimeFormPath));
    QCOMPARE(f.sounds[0].flags, SND_FILENAME | SND_ASYNC);

    QCOMPARE(f.flashes.size(), 1);
    const FLASHWINFO &flash = f.flashes[0];
    QCOMPARE(flash.cbSize, std::uint32_t(sizeof(FLASHWINFO)));
    // Two null handles would compare equal on the next line, so the handle has to be shown to
    // exist first.
    QVERIFY(flash.hwnd);
    QCOMPARE(flash.hwnd, f.window->windowHandle());
    QCOMPARE(flash.dwFlags, FLASHW_CAPTION | FLASHW_TRAY);
    QCOMPARE(flash.uCount, 2u);
    QCOMPARE(flash.dwTimeout, 0u);

    QCOMPARE(endTime.wHour, 14);
    QCOMPARE(endTime.wMinute, 0);
    QCOMPARE(endTime.wSecond, 5);
    // The status line uses a twelve-hour clock: hour 14 in endTime reads as 02 here.
    QCOMPARE(f.statusLine(), QStringLiteral("Start: 02:00:00   End: 02:00:05"));
}

void TestEndOfSet::testSoundPlaysAndNothingElse()
{
    FormFixture f(QTime(15, 0, 0));
    if (!f.choose(1))
        return;
    f.clickStart();
    f.tick(2);
    const QString status = f.statusLine();
    const SYSTEMTIME endBefore = endTime;

    // Two clicks must give exactly two sounds. The five-minute countdown stands at 04:58 and the
    // clicks must not use up a second, so the next tick reads 04:57.
    QTest::mouseClick(f.window->STh, Qt::LeftButton);
    QTest::mouseClick(f.window->STh, Qt::LeftButton);
    QCOMPARE(f.sounds.size(), 2);
    QCOMPARE(f.sounds[1].path, QByteArray(chimeFormPath));
    QCOMPARE(f.sounds[1].flags, SND_FILENAME | SND_ASYNC);
    QVERIFY(f.flashes.isEmpty());
    QCOMPARE(f.statusLine(), status);
    QCOMPARE(endTime.wSecond, endBefore.wSecond);
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 0"));

    // The countdown it interrupted goes on.
    QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
    f.tick();
    QCOMPARE(f.display(), QStringLiteral("04:57"));
}

void TestEndOfSet::startupAsksNothing()
{
    // A question at start-up would block here; close it so the test fails
    // instead of hanging.
    ModalAnswer watchdog([](QMessageBox *box) { box->done(QMessageBox::Yes); });
    FormFixture f;
    // Also catches a question that is only posted to the event queue during start-up.
    QCoreApplication::processEvents();
    QVERIFY(!watchdog.answered());
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 0"));
}

void TestEndOfSet::clearAnswers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<DialogAnswer>("answer");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Yes clicked") << 3 << DialogAnswer::ClickYes << "Completed Sets: 0";
    QTest::newRow("Enter at once") << 3 << DialogAnswer::Enter << "Completed Sets: 0";
    QTest::newRow("y") << 3 << DialogAnswer::KeyY << "Completed Sets: 0";
    // Closing the box counts as Yes while Esc counts as No, so the two must stay separate rows.
    QTest::newRow("closed") << 3 << DialogAnswer::Close << "Completed Sets: 0";
    QTest::newRow("No clicked") << 3 << DialogAnswer::ClickNo << "Completed Sets: 3";
    QTest::newRow("n") << 3 << DialogAnswer::KeyN << "Completed Sets: 3";
    QTest::newRow("Esc") << 3 << DialogAnswer::Esc << "Completed Sets: 3";
    QTest::newRow("zero still asks, Yes") << 0 << DialogAnswer::ClickYes << "Completed Sets: 0";
}

// Completes the given number of five-second sets. With zero sets it still chooses row 0. Callers
// must stop on false, since returning from a helper does not end the test.
static bool runSets(FormFixture &f, int sets)
{
    if (!f.choose(0))
        return false;
    for (int i = 0; i < sets; ++i) {
        f.clickStart();
        f.tick(5);
    }
    return true;
}

void TestEndOfSet::clearAnswers()
{
    QFETCH(int, count);
    QFETCH(DialogAnswer, answer);
    QFETCH(QString, caption);

    FormFixture f;
    if (!runSets(f, count))
        return;
    QCOMPARE(f.counter(), QString("Completed Sets: %1").arg(count));

    ModalAnswer reply([&](QMessageBox *box) { answerBox(box, answer); });
    QTest::mouseClick(f.window->BTcurset, Qt::LeftButton);
    // A check that fails inside the callback returns only from the callback, so the test has to
    // stop here itself.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(reply.answered());
    QCOMPARE(reply.title, QStringLiteral("Confirm"));
    QCOMPARE(reply.text, QStringLiteral("Clear the set count?"));
    QCOMPARE(f.counter(), caption);
}

void TestEndOfSet::setCompletesBehindTheQuestion_data()
{
    QTest::addColumn<DialogAnswer>("answer");
    QTest::addColumn<QString>("caption");

    // No must leave 2, not go back to the 1 that stood when the question opened.
    QTest::newRow("No keeps the new count") << DialogAnswer::ClickNo << "Completed Sets: 2";
    QTest::newRow("Yes clears it") << DialogAnswer::ClickYes << "Completed Sets: 0";
}

void TestEndOfSet::setCompletesBehindTheQuestion()
{
    QFETCH(DialogAnswer, answer);
    QFETCH(QString, caption);

    FormFixture f;
    if (!runSets(f, 1))
        return;
    f.clickStart();
    // Three of the five seconds pass here and the last two in the callback, so the second set ends
    // while the question is open.
    f.tick(3);
    QString behind;
    bool windowBlocked = false;
    ModalAnswer reply([&](QMessageBox *box) {
        // Checked once the box is closed: a failed check in here would
        // leave the box open.
        windowBlocked = !f.window->isEnabled() || QApplication::activeModalWidget() == box;
        f.tick(2); // ticks keep arriving while the question is open
        // Read before the box is answered, because Yes puts the count back to zero.
        behind = f.counter();
        answerBox(box, answer);
    });
    QTest::mouseClick(f.window->BTcurset, Qt::LeftButton);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(reply.answered());
    QVERIFY(windowBlocked);
    QCOMPARE(behind, QStringLiteral("Completed Sets: 2"));
    QCOMPARE(f.sounds.size(), 2);
    QCOMPARE(f.counter(), caption);
}

VESKER_TEST_MAIN(TestEndOfSet)
#include "tst_endofset.moc"
