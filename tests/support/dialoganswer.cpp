#include "dialoganswer.h"

#include "commandrunner.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <iterator>

QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

namespace {
// Where a key typed at the box goes: its focused button, or the box.
QWidget *keyTarget(QMessageBox *box)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == box ? focus : box;
}

// In the order of the enum. Enter and Space press the focused button, which
// is Yes at first; Tab moves the focus to No. Esc presses No; a close is no
// answer.
constexpr DialogAnswerInfo dialogAnswers[] = {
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
}

const DialogAnswerInfo &answerInfo(DialogAnswer answer)
{
    return dialogAnswers[std::size_t(answer)];
}

QString DialogAnswerInfo::carryOut(QMessageBox *box) const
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
