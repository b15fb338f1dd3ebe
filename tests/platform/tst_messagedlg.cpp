// The message dialog answered while it is open, from inside its own event
// loop, the way a user answers it. Built twice: offscreen, and on a real X
// server with a window manager (where Alt+F4 reaches the window manager).
#include "messagedlg.h"
#include "modalanswer.h"
#include "testmain.h"
#include "windowfocus.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

// Opens the Yes/No confirmation through MessageDlg and checks its result, its look and its
// modality. MessageDlg does not return until the box is closed, so each test first sets up a
// ModalAnswer whose callback acts on the open box, and checks most of what it gathered after the
// call returns. The callback has to end the box, or the test would hang inside MessageDlg. The
// answer test runs once per row of its data table.
class TestMessageDlg : public QObject
{
    Q_OBJECT

private slots:
    // A window manager that has just started may drop the first windows.
    void initTestCase() { QVERIFY(waitForWindowManager()); }
    void confirmationAnswers_data();
    void confirmationAnswers();
    void confirmationLooksRight();
    void boxIsModalAndTimersKeepFiring();
};

static bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The buttons of the box from left to right.
static QList<QAbstractButton *> buttonsLeftToRight(QMessageBox *box)
{
    QList<QAbstractButton *> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *a, QAbstractButton *b) {
        // A button's own x() is relative to its direct parent, which need not be the box, so both
        // positions are mapped into the box before they are compared.
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    return buttons;
}

static QStringList texts(const QList<QAbstractButton *> &buttons)
{
    QStringList result;
    for (QAbstractButton *button : buttons)
        result << button->text();
    return result;
}

void TestMessageDlg::confirmationAnswers_data()
{
    // The table holds only the way of answering; the expected result comes from answerInfo, so a
    // new row needs an entry there too.
    QTest::addColumn<DialogAnswer>("answer");

    QTest::newRow("click Yes") << DialogAnswer::ClickYes;
    QTest::newRow("Enter at once") << DialogAnswer::Enter;
    QTest::newRow("keypad Enter at once") << DialogAnswer::KeypadEnter;
    QTest::newRow("Space at once") << DialogAnswer::Space;
    QTest::newRow("y") << DialogAnswer::KeyY;
    QTest::newRow("Alt+Y") << DialogAnswer::AltY;
    QTest::newRow("click No") << DialogAnswer::ClickNo;
    QTest::newRow("n") << DialogAnswer::KeyN;
    QTest::newRow("Alt+N") << DialogAnswer::AltN;
    QTest::newRow("Esc") << DialogAnswer::Esc;
    // Focus starts on Yes, so one Tab moves it to No before the key is pressed.
    QTest::newRow("Tab to No, Enter") << DialogAnswer::TabEnter;
    QTest::newRow("Tab to No, Space") << DialogAnswer::TabSpace;
    QTest::newRow("close()") << DialogAnswer::Close;
    QTest::newRow("window close event") << DialogAnswer::WindowClose;
    QTest::newRow("Alt+F4") << DialogAnswer::AltF4;
}

void TestMessageDlg::confirmationAnswers()
{
    QFETCH(DialogAnswer, answer);
    // Skipping comes before the box is opened, so no unanswered box is left behind.
    if (answerInfo(answer).needsWindowManager() && !onX11())
        QSKIP("needs a window manager");

    ModalAnswer reply([&](QMessageBox *box) { answerBox(box, answer); });
    const int got = MessageDlg("Clear the set count?", mtConfirmation, mbYes | mbNo, 0);
    QVERIFY(reply.answered());
    QCOMPARE(got, answerInfo(answer).result);
}

void TestMessageDlg::confirmationLooksRight()
{
    // The callback only copies values into these locals, and the checks follow after MessageDlg
    // has returned. A failing check inside the callback would leave it before done() and keep the
    // box open.
    QStringList order;
    QString defaultText;
    QString focusText;
    QString escapeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QRect frame;
    bool active = false;
    ModalAnswer reply([&](QMessageBox *box) {
        // The box must be active before focus is read, since QApplication::focusWidget() is null
        // while no window of the program is active.
        active = makeActive(box);
        order = texts(buttonsLeftToRight(box));
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        // The focus widget is a plain QWidget here, so its text is read as a property; no focus
        // gives an empty string, which fails the comparison below.
        focusText = QApplication::focusWidget() ? QApplication::focusWidget()->property("text").toString() : QString();
        escapeText = box->escapeButton() ? box->escapeButton()->text() : QString();
        icon = box->icon();
        frame = frameOnScreen(box);
        box->done(QMessageBox::No);
    });
    MessageDlg("Clear the set count?", mtConfirmation, mbYes | mbNo, 0);
    QVERIFY(reply.answered());
    QVERIFY(active);
    QCOMPARE(reply.title, QStringLiteral("Confirm"));
    QCOMPARE(reply.text, QStringLiteral("Clear the set count?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(order, QStringList({"&Yes", "&No"}));
    QCOMPARE(defaultText, QStringLiteral("&Yes"));
    QCOMPARE(focusText, QStringLiteral("&Yes"));
    QCOMPARE(escapeText, QStringLiteral("&No"));

    // Centred on the screen, the frame's size aside.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Horizontal and vertical offsets are added: 18 right and 12 down gives 30 and passes, 20 and
    // 12 gives 32 and fails.
    QVERIFY2((frame.center() - centre).manhattanLength() <= 30,
             qPrintable(QString("box at %1,%2 %3x%4, screen centre %5,%6")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(centre.x())
                            .arg(centre.y())));
}

void TestMessageDlg::boxIsModalAndTimersKeepFiring()
{
    QWidget main;
    main.setWindowTitle("main");
    auto *button = new QPushButton("press", &main);
    int mainClicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++mainClicks; });
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();

    Qt::WindowModality modality = Qt::NonModal;
    // Stays -1 when the callback stops early, so the later check for at least 3 fails.
    int ticksWhileOpen = -1;
    ModalAnswer reply([&](QMessageBox *box) {
        // The QTest check macros return from the function they stand in. This inner lambda
        // confines that return, so the clean-up after it still runs and closes the box.
        [&] {
            modality = box->windowModality();
            // Through the window system, as a real click comes.
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, button->mapTo(&main, button->rect().center()));
            // Counted from here, so ticks from before the box opened do not help: with before at
            // 4, the wait ends once ticks reaches 7.
            const int before = ticks;
            QTRY_VERIFY(ticks >= before + 3); // the nested loop runs timers
            ticksWhileOpen = ticks - before;
            QAbstractButton *yes = buttonWithText(box, "&Yes");
            QVERIFY(yes);
            QTest::mouseClick(yes, Qt::LeftButton);
        }();
        if (box->isVisible()) // a check failed above
            box->done(-1);
    });
    QCOMPARE(MessageDlg("Clear the set count?", mtConfirmation, mbYes | mbNo, 0), int(mrYes));
    QVERIFY(reply.answered());
    QCOMPARE(modality, Qt::ApplicationModal);
    QVERIFY(ticksWhileOpen >= 3);
    QCOMPARE(mainClicks, 0);

    // The same click reaches the window once the box is gone.
    QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, button->mapTo(&main, button->rect().center()));
    // Proves the click was aimed at the button, so the zero above comes from the open box and not
    // from a miss.
    QCOMPARE(mainClicks, 1);
}

VESKER_TEST_MAIN(TestMessageDlg)
#include "tst_messagedlg.moc"
