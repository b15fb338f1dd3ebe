#pragma once

// The ways a user answers the confirmation, each with what the box returns
// for it. Tests name an answer by its enum value, so a misspelt answer does
// not compile; one table says how each is carried out.

#include "platform/messagedlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaType>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <initializer_list>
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

namespace DialogAnswerDetail {

// Each returns what went wrong, or nothing once the answer is given.

inline QString click(QMessageBox *box, const QString &text)
{
    QAbstractButton *button = buttonWithText(box, text);
    if (!button)
        return QStringLiteral("the box has no button ") + text;
    QTest::mouseClick(button, Qt::LeftButton);
    return {};
}

inline QString keys(QMessageBox *box, std::initializer_list<Qt::Key> keys,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (Qt::Key key : keys)
        QTest::keyClick(keyTarget(box), key, modifiers);
    return {};
}

// What the platform does on WM_DELETE_WINDOW: a close event on the native
// window.
inline QString windowClose(QMessageBox *box)
{
    if (!box->windowHandle())
        return QStringLiteral("the box has no native window");
    box->windowHandle()->close();
    return {};
}

// XTEST keys, grabbed by the window manager (openbox), which sends WM_DELETE_WINDOW.
inline QString altF4ToWindowManager(QMessageBox *)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                               QStringLiteral("alt+F4")});
    if (!xdotool.waitForFinished(10000))
        return QStringLiteral("xdotool did not finish");
    if (xdotool.exitCode() != 0)
        return QStringLiteral("xdotool failed with exit code %1").arg(xdotool.exitCode());
    return {};
}

} // namespace DialogAnswerDetail

struct DialogAnswerInfo
{
    DialogAnswer answer;
    const char *name;
    int result; // what MessageDlg returns for it
    bool needsWindowManager;
    QString (*carryOut)(QMessageBox *box);
};

// In the order of the enum. Enter and Space press the focused button, which
// is Yes at first; Tab moves the focus to No. Esc presses No; a close is no
// answer.
inline constexpr DialogAnswerInfo dialogAnswers[] = {
    {DialogAnswer::ClickYes, "click Yes", mrYes, false,
     [](QMessageBox *box) { return DialogAnswerDetail::click(box, QStringLiteral("&Yes")); }},
    {DialogAnswer::ClickNo, "click No", mrNo, false,
     [](QMessageBox *box) { return DialogAnswerDetail::click(box, QStringLiteral("&No")); }},
    {DialogAnswer::Enter, "Enter", mrYes, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Return}); }},
    {DialogAnswer::KeypadEnter, "keypad Enter", mrYes, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Enter}, Qt::KeypadModifier); }},
    {DialogAnswer::Space, "Space", mrYes, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Space}); }},
    {DialogAnswer::TabEnter, "Tab, Enter", mrNo, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Tab, Qt::Key_Return}); }},
    {DialogAnswer::TabSpace, "Tab, Space", mrNo, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Tab, Qt::Key_Space}); }},
    {DialogAnswer::KeyY, "y", mrYes, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Y}); }},
    {DialogAnswer::KeyN, "n", mrNo, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_N}); }},
    {DialogAnswer::AltY, "Alt+Y", mrYes, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Y}, Qt::AltModifier); }},
    {DialogAnswer::AltN, "Alt+N", mrNo, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_N}, Qt::AltModifier); }},
    {DialogAnswer::Esc, "Esc", mrNo, false,
     [](QMessageBox *box) { return DialogAnswerDetail::keys(box, {Qt::Key_Escape}); }},
    {DialogAnswer::Close, "close()", mrCancel, false,
     [](QMessageBox *box) {
         box->close();
         return QString();
     }},
    {DialogAnswer::WindowClose, "window close", mrCancel, false, &DialogAnswerDetail::windowClose},
    {DialogAnswer::AltF4, "Alt+F4 to the window manager", mrCancel, true, &DialogAnswerDetail::altF4ToWindowManager},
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
