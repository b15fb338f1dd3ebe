#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialoganswer.h"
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

// Acts on the open box the way a user gives `answer`. A failed step fails
// the test and closes the box with -1, so the caller's exec() returns and
// the test function can end.
inline void answerBox(QMessageBox *box, DialogAnswer answer)
{
    // Should the answer fail to close the box, the test reports a wrong
    // result instead of hanging in the box's loop.
    QTimer::singleShot(20000, box, [box] { box->done(-1); });
    [&] {
        // Keys and shortcuts need the box to be the active window; on X11
        // the window manager decides, and is asked as a user's task bar
        // would.
        QVERIFY(makeActive(box));
        const QString problem = answerInfo(answer).carryOut(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }();
    if (QTest::currentTestFailed() && box->isVisible())
        box->done(-1);
}
