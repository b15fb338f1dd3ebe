// Failures during start-up and inside handlers are shown in an error box
// and never end the program with a failure code.
#include "commandrunner.h"
#include "formfixture.h"
#include "modalanswer.h"
#include "testmain.h"

#include <QFontDatabase>

class TestErrors : public QObject
{
    Q_OBJECT

private slots:
    void exceptionText_data();
    void exceptionText();
    void startupFailure_data();
    void startupFailure();
    void handlerExceptionIsShownAndProgramGoesOn();
    void errorBoxHasRoomForItsCaption();
};

void TestErrors::exceptionText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "Disk full"
                           << "Disk full.";
    QTest::newRow("ends in a dot") << "Done."
                                   << "Done.";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("below the dot") << "Stop!"
                                   << "Stop!";
    QTest::newRow("closing bracket") << "(x)"
                                     << "(x)";
    QTest::newRow("slash is above") << "C:/"
                                    << "C:/.";
    QTest::newRow("letter beyond ASCII") << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("caf\u00e9.");
}

void TestErrors::exceptionText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(::exceptionText(message), shown);
}

void TestErrors::startupFailure_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("text");

    QTest::newRow("Exception") << FAILING_EXCEPTION_PROGRAM << "Window definition not found.";
    QTest::newRow("anything else") << FAILING_FOREIGN_PROGRAM << "";
}

void TestErrors::startupFailure()
{
    QFETCH(QString, program);
    QFETCH(QString, text);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Ended normally with code 0.
    const CommandResult run = runCommand({program, {}, env, {}, 30000});
    QVERIFY2(run.ok, qPrintable(run.why()));

    // One box: titled with the application title, the critical icon, one
    // button, and no window shown beside it.
    const QStringList boxes = run.text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(boxes, QStringList({QString("box|Vesker Timer|%1|%2|1|0").arg(text).arg(int(QMessageBox::Critical))}));
}

void TestErrors::handlerExceptionIsShownAndProgramGoesOn()
{
    FormFixture f(QTime(11, 0, 0));
    bool clockFails = true;
    Platform::Testing::setLocalTimeSource([&] {
        if (clockFails)
            throw Exception(QStringLiteral("Clock not available"));
        return FormFixture::systemTime(f.now);
    });

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalAnswer reply([&](QMessageBox *box) {
        icon = box->icon();
        box->done(QMessageBox::Ok);
    });
    f.clickStart();
    QVERIFY(reply.answered());
    QCOMPARE(reply.title, QStringLiteral("Vesker Timer"));
    QCOMPARE(reply.text, QStringLiteral("Clock not available."));
    QCOMPARE(icon, QMessageBox::Critical);

    // The window lives on and works.
    QVERIFY(f.window->isVisible());
    clockFails = false;
    QVERIFY(f.choose(0));
    f.clickStart();
    f.tick(5);
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 1"));
}

// A window manager cuts a caption that does not fit beside its title-bar
// buttons; a short message must not leave the box too narrow for "Vesker
// Timer". Room for the caption in a bold title font and for four buttons of
// about a line's height each is the least the box must offer.
void TestErrors::errorBoxHasRoomForItsCaption()
{
    int width = 0;
    ModalAnswer reply([&](QMessageBox *box) {
        width = box->width();
        box->done(QMessageBox::Ok);
    });
    const Exception error(QStringLiteral("x"));
    Application->ShowException(&error);
    QVERIFY(reply.answered());
    QCOMPARE(reply.title, QStringLiteral("Vesker Timer"));

    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int least = metrics.horizontalAdvance(QStringLiteral("Vesker Timer")) + 4 * metrics.height();
    QVERIFY2(width >= least, qPrintable(QString("box %1 px wide, needs %2").arg(width).arg(least)));
}

VESKER_TEST_MAIN(TestErrors)
#include "tst_errors.moc"
