#pragma once

#include "dialoganswer.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

// Acts on the next modal box as soon as it is open, from inside its own
// event loop: the way a user answers it.
class ModalAnswer : public QObject
{
public:
    using Action = std::function<void(QMessageBox *box)>;

    explicit ModalAnswer(Action action);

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
void answerBox(QMessageBox *box, DialogAnswer answer);
