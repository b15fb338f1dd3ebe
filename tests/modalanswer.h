#pragma once

#include <QApplication>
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
