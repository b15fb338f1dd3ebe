#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "windowfocus.h"

// Acts on the next modal box as soon as it is open, from inside its own
// event loop: the way a user answers it.
class ModalAnswer : public QObject
{
public:
    using Action = std::function<void(QMessageBox *box)>;

    explicit ModalAnswer(Action action)
        : act(std::move(action))
    {
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            seen = box;
            title = box->windowTitle();
            text = box->text();
            act(box);
        });
        poll.start();
    }

    bool answered() const { return !title.isNull(); }

    QString title;
    QString text;
    QPointer<QMessageBox> seen;

private:
    Action act;
    QTimer poll;
};

inline QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

inline QWidget *keyTarget(QMessageBox *box)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == box ? focus : box;
}

namespace ModalAnswerDetail {

inline void clickButton(QMessageBox *box, const QString &text)
{
    QAbstractButton *button = buttonWithText(box, text);
    QVERIFY2(button, qPrintable("the box has no button " + text));
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void answer(QMessageBox *box, const QString &how)
{
    // Keys and shortcuts need the box to be the active window; on X11 the
    // window manager decides, and is asked as a user's task bar would.
    QVERIFY(makeActive(box));
    if (how == "click Yes") {
        clickButton(box, "&Yes");
    } else if (how == "click No") {
        clickButton(box, "&No");
    } else if (how == "Enter") {
        QTest::keyClick(keyTarget(box), Qt::Key_Return);
    } else if (how == "keypad Enter") {
        QTest::keyClick(keyTarget(box), Qt::Key_Enter, Qt::KeypadModifier);
    } else if (how == "Space") {
        QTest::keyClick(keyTarget(box), Qt::Key_Space);
    } else if (how == "Tab, Enter") {
        QTest::keyClick(keyTarget(box), Qt::Key_Tab);
        QTest::keyClick(keyTarget(box), Qt::Key_Return);
    } else if (how == "Tab, Space") {
        QTest::keyClick(keyTarget(box), Qt::Key_Tab);
        QTest::keyClick(keyTarget(box), Qt::Key_Space);
    } else if (how == "y") {
        QTest::keyClick(keyTarget(box), Qt::Key_Y, Qt::NoModifier);
    } else if (how == "n") {
        QTest::keyClick(keyTarget(box), Qt::Key_N, Qt::NoModifier);
    } else if (how == "Alt+Y") {
        QTest::keyClick(keyTarget(box), Qt::Key_Y, Qt::AltModifier);
    } else if (how == "Alt+N") {
        QTest::keyClick(keyTarget(box), Qt::Key_N, Qt::AltModifier);
    } else if (how == "Esc") {
        QTest::keyClick(keyTarget(box), Qt::Key_Escape);
    } else if (how == "close()") {
        box->close();
    } else if (how == "window close") {
        // What the platform does on WM_DELETE_WINDOW: a close event on the
        // native window.
        QVERIFY(box->windowHandle());
        box->windowHandle()->close();
    } else if (how == "Alt+F4 to the window manager") {
        // XTEST keys, grabbed by openbox, which sends WM_DELETE_WINDOW.
        QProcess xdotool;
        xdotool.start("xdotool", {"key", "--clearmodifiers", "alt+F4"});
        QVERIFY(xdotool.waitForFinished(10000));
        QCOMPARE(xdotool.exitCode(), 0);
    } else {
        QFAIL(qPrintable("unknown answer " + how));
    }
}

} // namespace ModalAnswerDetail

// Acts on the open box the way the user named in `how` does. A failed step
// fails the test and closes the box with -1, so the caller's exec() returns
// and the test function can end.
inline void answerBox(QMessageBox *box, const QString &how)
{
    // Should the answer fail to close the box, the test reports a wrong
    // result instead of hanging in the box's loop.
    QTimer::singleShot(20000, box, [box] { box->done(-1); });
    ModalAnswerDetail::answer(box, how);
    if (QTest::currentTestFailed() && box->isVisible())
        box->done(-1);
}
