#include "flashwindow.h"
#include "testhooks.h"

#include "nativewindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {

Platform::Testing::FlashWindowHandler &handler()
{
    static Platform::Testing::FlashWindowHandler current;
    return current;
}

// One flash of the title bar and task-bar button is the window's
// demands-attention state switched on for half a cycle and off for the other
// half. The last flash stays on: the mark lasts until the user activates the
// window, when the program clears it (the window manager clears only its own
// state, not the urgency hint), unless the window is active already, which
// needs no mark. Everything runs on
// timers of the GUI thread, and only while flashing: a lasting mark waits
// for the window's activation, not on a timer.
class Flasher : public QObject
{
public:
    Flasher()
    {
        step.setSingleShot(true);
        connect(&step, &QTimer::timeout, this, &Flasher::next);
    }

    // A window still marked from an earlier request is lit already: that
    // counts as the first flash of this one.
    bool start(QWindow *target, int count, int cycle)
    {
        if (target != window)
            stop();
        const Backend::AttentionMark kind = Backend::markAttention(target);
        if (kind != Backend::AttentionMark::Switchable) {
            // Qt's Wayland client cannot alert: the compositor is asked once
            // per request, whatever the count, and shows it its own way until
            // the window is focused. Nothing to switch off, or to stop.
            return kind == Backend::AttentionMark::UntilFocused;
        }
        marked = true;
        if (!window) {
            window = target;
            activation = connect(target, &QWindow::activeChanged, this, &Flasher::activeChanged);
        }
        left = count;
        half = qMax(1, cycle / 2);
        step.start(half);
        return true;
    }

    void stop()
    {
        step.stop();
        left = 0;
        if (marked && window)
            mark(false);
        marked = false;
        disconnect(activation);
        window = nullptr;
    }

    bool running() const { return step.isActive(); }

private:
    void next()
    {
        if (!window) { // destroyed meanwhile
            stop();
            return;
        }
        if (!marked) {
            mark(true);
            step.start(half);
        } else if (--left > 0) {
            mark(false);
            step.start(half);
        } else if (window->isActive()) {
            stop(); // seen already
        }
        // Otherwise the mark stays until the window is activated.
    }

    void activeChanged()
    {
        if (window && window->isActive())
            stop(); // the user has come to the window
    }

    void mark(bool on)
    {
        marked = on;
        if (on)
            Backend::markAttention(window);
        else
            Backend::clearAttention(window);
    }

    QTimer step;
    QPointer<QWindow> window;
    QMetaObject::Connection activation;
    int left = 0;
    int half = 500;
    bool marked = false;
};

Flasher *flasher()
{
    static QPointer<Flasher> instance;
    if (!instance) {
        instance = new Flasher;
        instance->setParent(qGuiApp); // lives and dies with the application
    }
    return instance;
}

} // namespace

void Platform::Testing::setFlashWindowHandler(FlashWindowHandler newHandler)
{
    handler() = std::move(newHandler);
}

bool Platform::Testing::isFlashing()
{
    return qGuiApp && flasher()->running();
}

bool FlashWindowEx(const FLASHWINFO *info)
{
    if (!info)
        return false;
    if (handler())
        return handler()(*info);
    if (!info->hwnd || !qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return false;

    if (info->uCount == 0)
        return false;

    // dwTimeout 0 is the cursor blink rate; cursorFlashTime() is a whole
    // on-and-off cycle.
    int cycle = int(qMin<std::uint32_t>(info->dwTimeout, 60000));
    if (cycle == 0)
        cycle = QGuiApplication::styleHints()->cursorFlashTime();
    if (cycle <= 0)
        cycle = 1000;
    return flasher()->start(info->hwnd, int(qMin<std::uint32_t>(info->uCount, 1000)), cycle);
}
