#include "messagedlg.h"

#include "application.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <iterator>

namespace {

// QMessageBox turns a close (close box, Alt+F4, WM_DELETE_WINDOW) into a
// click on its escape button, so a close would read as No. Here a close
// rejects the box with no button clicked, which MessageDlg reports as
// mrCancel.
class MessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void closeEvent(QCloseEvent *event) override { QDialog::closeEvent(event); }

    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        // Centred on the screen, not over whichever window is active.
        if (centred)
            return;
        centred = true;
        if (const QScreen *where = screen()) {
            const QRect area = where->availableGeometry();
            QRect frame = frameGeometry();
            frame.moveCenter(area.center());
            move(frame.topLeft());
        }
    }

private:
    bool centred = false;
};

struct ButtonInfo
{
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    const char *text;
    int result;
};

// Left to right as they appear in the box.
constexpr ButtonInfo buttonTable[] = {
    {mbYes, QMessageBox::Yes, "&Yes", mrYes},
    {mbNo, QMessageBox::No, "&No", mrNo},
    {mbOK, QMessageBox::Ok, "OK", mrOk},
    {mbCancel, QMessageBox::Cancel, "Cancel", mrCancel},
    {mbAbort, QMessageBox::Abort, "&Abort", mrAbort},
    {mbRetry, QMessageBox::Retry, "&Retry", mrRetry},
    {mbIgnore, QMessageBox::Ignore, "&Ignore", mrIgnore},
};

QString titleFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    case mtCustom:
        break;
    }
    return Application ? Application->title() : QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon iconFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext: no help system*/)
{
    if (!buttons)
        buttons = mbOK;

    MessageBox box(iconFor(type), titleFor(type), message);
    box.setWindowModality(Qt::ApplicationModal);

    // The buttons are added in table order; the button box arranges them by
    // role, so the order is checked by the tests rather than assumed.
    QPushButton *first = nullptr;
    QPushButton *made[std::size(buttonTable)] = {};
    for (std::size_t i = 0; i < std::size(buttonTable); ++i) {
        if (!buttons.testFlag(buttonTable[i].button))
            continue;
        made[i] = box.addButton(buttonTable[i].standard);
        made[i]->setText(QString::fromLatin1(buttonTable[i].text));
        if (!first)
            first = made[i];
    }
    // The first button is the default and has the focus. Esc presses Cancel,
    // or without one No, or without that OK; otherwise Esc does nothing.
    box.setDefaultButton(first);
    const auto madeFor = [&](TMsgDlgBtn button) -> QPushButton * {
        for (std::size_t i = 0; i < std::size(buttonTable); ++i)
            if (buttonTable[i].button == button)
                return made[i];
        return nullptr;
    };
    for (TMsgDlgBtn candidate : {mbCancel, mbNo, mbOK}) {
        if (QPushButton *button = madeFor(candidate)) {
            box.setEscapeButton(button);
            break;
        }
    }

    box.exec();

    if (QAbstractButton *clicked = box.clickedButton()) {
        const QMessageBox::StandardButton standard = box.standardButton(clicked);
        for (const ButtonInfo &info : buttonTable)
            if (info.standard == standard)
                return info.result;
    }
    // done() with a standard button's code, as some callers of the box do.
    for (const ButtonInfo &info : buttonTable)
        if (box.result() == int(info.standard))
            return info.result;
    return mrCancel;
}
