// The real window and its end-of-set signal on whatever window system the
// environment offers, for tests that watch it from outside through the
// window system itself. Reads commands from stdin, one a line:
//   other  shows a second window, which takes the focus
//   start  clicks Start (the "Test" duration is chosen at start-up)
//   active reports "active true" or "active false": whether its window
//          has the focus, as the window system told Qt
// and reports on stdout: "ready" once shown, "input" at the first key or
// button event it gets, "key" at the first key press, "pointer" as the pointer first enters one of its
// windows, "sets N" when the set count changes.
// With --no-pointer the choice and Start are pressed as their buttons' Space
// key would, without any mouse event: a click makes Qt ask the desktop to
// activate the window, which tests of a window left in the background must
// not do. With --other it shows only a window captioned "Other" and reports
// "ready", "input", "key", "pointer" and "active ...": another program, for
// the user to work in.
#include "commandinput.h"
#include "helperprogram.h"
#include "veskform.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {
class InputWatch : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen
            && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
                || event->type() == QEvent::MouseButtonPress)) {
            seen = true;
            report("input");
        }
        if (!keyed && event->type() == QEvent::KeyPress) {
            keyed = true;
            report("key");
        }
        if (!entered && event->type() == QEvent::Enter && watched->isWindowType()) {
            entered = true;
            report("pointer");
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen = false;
    bool keyed = false;
    bool entered = false;
};

void reportActive(const QWidget &window)
{
    report(window.isActiveWindow() ? "active true" : "active false");
}

int showOther(QApplication &app)
{
    InputWatch watch;
    app.installEventFilter(&watch);
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);
    other.show();
    CommandInput commands([&other](const QByteArray &command) {
        if (command == "active")
            reportActive(other);
    });
    return execReady();
}
}

int main(int argc, char *argv[])
{
    const bool noPointer = argc > 1 && qstrcmp(argv[1], "--no-pointer") == 0;
    if (argc > 1 && qstrcmp(argv[1], "--other") == 0) {
        QApplication app(argc, argv);
        return showOther(app);
    }
    HelperProgram program(argc, argv);
    program.showWindow();

    // "Test", picked as a user does.
    const auto press = [noPointer](QAbstractButton *button, QPoint at = {}) {
        if (noPointer)
            button->click();
        else
            QTest::mouseClick(button, Qt::LeftButton, {}, at);
    };
    press(Main->BTmaximum);
    QRadioButton *test = Main->RGsetMaxMinutes->itemButton(0);
    if (!test)
        return 2;
    press(test, QPoint(8, test->height() / 2));

    InputWatch watch;
    qApp->installEventFilter(&watch);

    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);

    CommandInput commands([&](const QByteArray &command) {
        if (command == "other")
            other.show();
        else if (command == "start")
            press(Main->BTstartH);
        else if (command == "active")
            reportActive(*Main);
    });

    int reported = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        if (setsDone != reported) {
            reported = setsDone;
            report("sets " + QByteArray::number(reported));
        }
    });
    counter.start(50);

    return execReady();
}
