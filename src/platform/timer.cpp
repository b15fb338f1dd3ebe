/*
 * Passes a QTimer's timeouts on as OnTimer, with restart() as the one place that starts or stops
 * it, so a real change of either property begins a full new interval.
 */
#include "timer.h"

#include "application.h"

TTimer::TTimer(QObject *owner)
    : QObject(owner)
{
    // Coarse timers drift by up to 5 %, which a countdown cannot afford.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(DefaultInterval);
    connect(&timer, &QTimer::timeout, this, [this] { Application->handleEvent([this] { emit OnTimer(this); }); });
    restart();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == isEnabled)
        return;
    isEnabled = enabled;
    restart();
}

void TTimer::setInterval(int milliseconds)
{
    if (milliseconds == timer.interval())
        return;
    timer.setInterval(milliseconds);
    restart();
}

void TTimer::restart()
{
    timer.stop();
    // A zero interval means stopped, although a bare QTimer would then fire on every pass of the
    // event loop.
    if (!isEnabled || timer.interval() <= 0)
        return;
    timer.start();
    if (!timer.isActive())
        throw Exception(QStringLiteral("Not enough timers available"));
}
