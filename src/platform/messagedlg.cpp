#include "messagedlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyleFactory>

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

// The button box orders its buttons by the desktop's convention (No before
// Yes under GNOME and XFCE, for one); the box keeps one order everywhere.
// Everything else is the application's style.
class FixedButtonOrderStyle : public QProxyStyle
{
public:
    FixedButtonOrderStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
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
};

} // namespace

void makeRoomForCaption(QMessageBox &box)
{
    // Qt allows 50 pixels beside the caption, which leaves "V..." of a short
    // one once a window manager has drawn its buttons. The title font is the
    // window manager's own; the system's, bold as most title bars are, is
    // the estimate.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // About a line's height for each of the icon and the minimise, maximise
    // and close buttons, and one more for the padding around them.
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 5 * metrics.height();
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  0, 0, 1, grid->columnCount());
}

int MessageDlg(const QString &message, TMsgDlgType /*type: always a confirmation*/, TMsgDlgButtons buttons,
               int /*helpContext: no help system*/)
{
    FixedButtonOrderStyle buttonOrder; // outlives the box that uses it
    MessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message);
    box.setWindowModality(Qt::ApplicationModal);
    makeRoomForCaption(box);
    if (auto *buttonBox = box.findChild<QDialogButtonBox *>())
        buttonBox->setStyle(&buttonOrder);

    // The buttons are added in table order; the button box arranges them by
    // role, and the layout set above puts Yes before No on every desktop.
    QPushButton *first = nullptr;
    QPushButton *no = nullptr;
    for (const ButtonInfo &info : buttonTable) {
        if (!buttons.testFlag(info.button))
            continue;
        QPushButton *made = box.addButton(info.standard);
        made->setText(QString::fromLatin1(info.text));
        if (!first)
            first = made;
        if (info.button == mbNo)
            no = made;
    }
    // The first button is the default and has the focus. Esc presses No;
    // without it Esc does nothing.
    box.setDefaultButton(first);
    if (no)
        box.setEscapeButton(no);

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
