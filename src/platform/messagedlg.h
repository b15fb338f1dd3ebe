#pragma once

#include <QFlags>
#include <QString>

class QMessageBox;

// The program asks one kind of question; the values are the ones the form
// was written against.
enum TMsgDlgType { mtConfirmation = 3 };

enum TMsgDlgBtn {
    mbYes = 0x001,
    mbNo = 0x002,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// How a message dialog was closed.
enum : int { mrCancel = 2, mrYes = 6, mrNo = 7 };

// A modal confirmation centred on the screen. Returns the result of the
// button pressed, or mrCancel when the box is closed without an answer.
int MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

// Widens a box so that the window manager has room for its whole caption
// beside the title bar's buttons.
void makeRoomForCaption(QMessageBox &box);
