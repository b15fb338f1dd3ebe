// The confirmation's buttons on a given desktop: Qt's button boxes follow
// the desktop's convention, which the platform theme reads from the
// environment when the application starts. The desktop comes in
// DIALOG_TEST_DESKTOP ("none" for no desktop at all) and is set up before
// the application object exists; each desktop is its own test run.
#include "messagedlg.h"
#include "modalanswer.h"
#include "testmain.h"
#include "windowfocus.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyle>

namespace {

const QByteArray desktop = qgetenv("DIALOG_TEST_DESKTOP");

// Runs before main(), so before the platform theme is chosen.
const bool desktopSet = [] {
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                             "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
    if (!desktop.isEmpty() && desktop != "none")
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    if (desktop == "KDE")
        qputenv("KDE_SESSION_VERSION", "5"); // Qt takes the KDE theme only with it
    return true;
}();

} // namespace

class TestDialogOrder : public QObject
{
    Q_OBJECT

private slots:
    void desktopConventionIsInEffect();
    void yesThenNo();
};

// The run really has the desktop's own order to overcome.
void TestDialogOrder::desktopConventionIsInEffect()
{
    QVERIFY(desktopSet);
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the desktop's theme needs the X11 platform");
    const int layout = QApplication::style()->styleHint(QStyle::SH_DialogButtonLayout);
    const int expected = desktop == "GNOME" || desktop == "XFCE" ? QDialogButtonBox::GnomeLayout
        : desktop == "KDE"                                       ? QDialogButtonBox::KdeLayout
                                                                 : QDialogButtonBox::WinLayout;
    QCOMPARE(layout, expected);
}

void TestDialogOrder::yesThenNo()
{
    QRect yes;
    QRect no;
    QString defaultText;
    QString focusText;
    ModalAnswer reply([&](QMessageBox *box) {
        const bool active = makeActive(box);
        QAbstractButton *yesButton = buttonWithText(box, "&Yes");
        QAbstractButton *noButton = buttonWithText(box, "&No");
        if (yesButton && noButton) {
            yes = QRect(yesButton->mapTo(box, QPoint()), yesButton->size());
            no = QRect(noButton->mapTo(box, QPoint()), noButton->size());
        }
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        QWidget *focus = active ? QApplication::focusWidget() : nullptr;
        focusText = focus ? focus->property("text").toString() : QString();
        box->done(QMessageBox::No);
    });
    MessageDlg("Clear the set count?", mtConfirmation, mbYes | mbNo, 0);
    QVERIFY(reply.answered());
    QVERIFY2(!yes.isEmpty() && !no.isEmpty(), "the box lacks Yes or No");
    // Side by side on one row, Yes on the left.
    QCOMPARE(yes.top(), no.top());
    QVERIFY2(yes.right() < no.left(), qPrintable(QString("Yes at x %1, No at x %2").arg(yes.x()).arg(no.x())));
    QCOMPARE(defaultText, QStringLiteral("&Yes"));
    QCOMPARE(focusText, QStringLiteral("&Yes"));
}

VESKER_TEST_MAIN(TestDialogOrder)
#include "tst_dialogorder.moc"
