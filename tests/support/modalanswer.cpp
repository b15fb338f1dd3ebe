#include "modalanswer.h"

#include "windowfocus.h"

#include <QApplication>
#include <QTest>

ModalAnswer::ModalAnswer(Action action)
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

void answerBox(QMessageBox *box, DialogAnswer answer)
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
