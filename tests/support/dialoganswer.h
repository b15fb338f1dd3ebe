#pragma once

// The ways a user answers the confirmation, each with what the box returns
// for it. Tests name an answer by its enum value, so a misspelt answer does
// not compile; one table says how each is carried out.

#include "messagedlg.h"

#include <QAbstractButton>
#include <QKeyCombination>
#include <QMessageBox>
#include <QMetaType>
#include <QString>

enum class DialogAnswer {
    ClickYes,
    ClickNo,
    Enter,
    KeypadEnter,
    Space,
    TabEnter,
    TabSpace,
    KeyY,
    KeyN,
    AltY,
    AltN,
    Esc,
    Close,
    WindowClose,
    AltF4,
};
Q_DECLARE_METATYPE(DialogAnswer)

// The box's button with that text, or none.
QAbstractButton *buttonWithText(QMessageBox *box, const QString &text);

// How an answer is given.
enum class AnswerGesture {
    Click,       // on the button with the text
    Keys,        // typed at the focused button
    Close,       // QWidget::close()
    WindowClose, // a close event on the native window, as WM_DELETE_WINDOW gives
    AltF4,       // XTEST keys, grabbed by the window manager, which sends WM_DELETE_WINDOW
};

struct DialogAnswerInfo
{
    DialogAnswer answer;
    const char *name;
    int result; // what MessageDlg returns for it
    AnswerGesture gesture;
    QKeyCombination keys[2] = {}; // typed in turn; Qt::Key_unknown for none
    const char *button = nullptr; // for a click

    constexpr bool needsWindowManager() const { return gesture == AnswerGesture::AltF4; }

    // Gives the answer to the open box; returns what went wrong, or nothing.
    QString carryOut(QMessageBox *box) const;
};

// How each answer is carried out and what it gives.
const DialogAnswerInfo &answerInfo(DialogAnswer answer);
