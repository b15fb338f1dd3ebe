#include "flashwindow.h"

#include "waylandattention.h"
#include "x11.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {

Platform::FlashWindowHandler &handler()
{
    static Platform::FlashWindowHandler current;
    return current;
}

// One flash of the title bar and task-bar button is the window's
// demands-attention state switched on for half a cycle and off for the other
// half. Everything runs on timers of the GUI thread; nothing waits.
class Flasher : public QObject
{
public:
    Flasher()
    {
        step.setSingleShot(true);
        // Precise, so that the step timer of an "on" phase, started right
        // after QWindow::alert() starts its own clearing timer with the same
        // interval, always fires after that one.
        step.setTimerType(Qt::PreciseTimer);
        connect(&step, &QTimer::timeout, this, &Flasher::next);
    }

    bool start(QWindow *target, int count, int cycle)
    {
        if (on && target == window && step.isActive()) {
            // A new request for the window that is lit right now: this
            // phase is its first flash. Restarting it here would leave
            // QWindow's pending clear of the old phase to cut the new one
            // short.
            left = count;
            nextHalf = qMax(1, cycle / 2);
            return true;
        }
        stop();
        window = target;
        left = count;
        half = nextHalf = qMax(1, cycle / 2);
        switchOn();
        return true;
    }

    void stop()
    {
        step.stop();
        if (on && window)
            clearAlert(window);
        on = false;
        left = 0;
        window = nullptr;
    }

    bool running() const { return step.isActive(); }

private:
    void next()
    {
        if (!window) { // destroyed while flashing
            stop();
            return;
        }
        if (on) {
            // QWindow::alert's own timer has just cleared the state.
            on = false;
            flushWindowSystem();
            half = nextHalf;
            if (--left > 0)
                step.start(half);
            else
                window = nullptr;
        } else {
            switchOn();
        }
    }

    void switchOn()
    {
        on = true;
        // QWindow::alert, unlike QApplication::alert, does not skip the
        // active window; the window manager may still decline to mark it.
        window->alert(half);
        flushWindowSystem();
        step.start(half);
    }

    static void clearAlert(QWindow *target)
    {
        // QWindow has no public way to end an alert early; its own clearing
        // slot does it. Without it the alert runs out within half a cycle.
        QMetaObject::invokeMethod(target, "_q_clearAlert", Qt::DirectConnection);
        flushWindowSystem();
    }

    QTimer step;
    QPointer<QWindow> window;
    int left = 0;
    int half = 500;
    int nextHalf = 500;
    bool on = false;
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

void Platform::setFlashWindowHandler(FlashWindowHandler newHandler)
{
    handler() = std::move(newHandler);
}

bool Platform::isFlashing()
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

    if ((info->dwFlags & FLASHW_ALL) == 0) { // FLASHW_STOP
        flasher()->stop();
        return false;
    }
    if (info->uCount == 0)
        return false;
    if (Platform::onWayland()) {
        // Qt's Wayland client cannot alert; the compositor is asked for
        // attention once per request, whatever the count, and shows it its
        // own way until the window is focused. There is nothing to stop.
        return Platform::requestWaylandAttention(info->hwnd);
    }

    // dwTimeout 0 is the cursor blink rate; cursorFlashTime() is a whole
    // on-and-off cycle.
    int cycle = int(qMin<std::uint32_t>(info->dwTimeout, 60000));
    if (cycle == 0)
        cycle = QGuiApplication::styleHints()->cursorFlashTime();
    if (cycle <= 0)
        cycle = 1000;
    return flasher()->start(info->hwnd, int(qMin<std::uint32_t>(info->uCount, 1000)), cycle);
}
