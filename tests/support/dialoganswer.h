#pragma once

// The ways a user answers the confirmation, each with what the box returns
// for it. Tests name an answer by its enum value, so a misspelt answer does
// not compile; one table says how each is carried out.

#include "commandrunner.h"

#include "messagedlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyCombination>
#include <QMessageBox>
#include <QMetaType>
#include <QTest>
#include <QWindow>

#include <iterator>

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

inline QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Where a key typed at the box goes: its focused button, or the box.
inline QWidget *keyTarget(QMessageBox *box)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == box ? focus : box;
}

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

// In the order of the enum. Enter and Space press the focused button, which
// is Yes at first; Tab moves the focus to No. Esc presses No; a close is no
// answer.
inline constexpr DialogAnswerInfo dialogAnswers[] = {
    {DialogAnswer::ClickYes, "click Yes", mrYes, AnswerGesture::Click, {}, "&Yes"},
    {DialogAnswer::ClickNo, "click No", mrNo, AnswerGesture::Click, {}, "&No"},
    {DialogAnswer::Enter, "Enter", mrYes, AnswerGesture::Keys, {Qt::Key_Return}},
    {DialogAnswer::KeypadEnter, "keypad Enter", mrYes, AnswerGesture::Keys, {Qt::KeypadModifier | Qt::Key_Enter}},
    {DialogAnswer::Space, "Space", mrYes, AnswerGesture::Keys, {Qt::Key_Space}},
    {DialogAnswer::TabEnter, "Tab, Enter", mrNo, AnswerGesture::Keys, {Qt::Key_Tab, Qt::Key_Return}},
    {DialogAnswer::TabSpace, "Tab, Space", mrNo, AnswerGesture::Keys, {Qt::Key_Tab, Qt::Key_Space}},
    {DialogAnswer::KeyY, "y", mrYes, AnswerGesture::Keys, {Qt::Key_Y}},
    {DialogAnswer::KeyN, "n", mrNo, AnswerGesture::Keys, {Qt::Key_N}},
    {DialogAnswer::AltY, "Alt+Y", mrYes, AnswerGesture::Keys, {Qt::AltModifier | Qt::Key_Y}},
    {DialogAnswer::AltN, "Alt+N", mrNo, AnswerGesture::Keys, {Qt::AltModifier | Qt::Key_N}},
    {DialogAnswer::Esc, "Esc", mrNo, AnswerGesture::Keys, {Qt::Key_Escape}},
    {DialogAnswer::Close, "close()", mrCancel, AnswerGesture::Close},
    {DialogAnswer::WindowClose, "window close", mrCancel, AnswerGesture::WindowClose},
    {DialogAnswer::AltF4, "Alt+F4 to the window manager", mrCancel, AnswerGesture::AltF4},
};

constexpr bool dialogAnswersInEnumOrder()
{
    for (std::size_t i = 0; i < std::size(dialogAnswers); ++i)
        if (dialogAnswers[i].answer != DialogAnswer(i))
            return false;
    return std::size(dialogAnswers) == std::size_t(DialogAnswer::AltF4) + 1;
}
static_assert(dialogAnswersInEnumOrder(), "one row for each answer, in the order of the enum");

constexpr const DialogAnswerInfo &answerInfo(DialogAnswer answer)
{
    return dialogAnswers[std::size_t(answer)];
}

inline QString DialogAnswerInfo::carryOut(QMessageBox *box) const
{
    switch (gesture) {
    case AnswerGesture::Click:
        if (QAbstractButton *target = buttonWithText(box, QString::fromLatin1(button))) {
            QTest::mouseClick(target, Qt::LeftButton);
            return {};
        }
        return QStringLiteral("the box has no button ") + QString::fromLatin1(button);
    case AnswerGesture::Keys:
        for (QKeyCombination key : keys)
            if (key.key() != Qt::Key_unknown)
                QTest::keyClick(keyTarget(box), key.key(), key.keyboardModifiers());
        return {};
    case AnswerGesture::Close:
        box->close();
        return {};
    case AnswerGesture::WindowClose:
        if (!box->windowHandle())
            return QStringLiteral("the box has no native window");
        box->windowHandle()->close();
        return {};
    case AnswerGesture::AltF4: {
        const CommandResult xdotool = runCommand(QStringLiteral("xdotool"),
                                                 {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                  QStringLiteral("alt+F4")});
        return xdotool.ok ? QString() : QStringLiteral("xdotool failed: ") + xdotool.why();
    }
    }
    return QStringLiteral("no such gesture");
}
