#pragma once

#include "tobject.h"

#include <QTimer>

// A periodic timer ticking on the GUI thread, enabled at 1000 ms from its
// creation. Setting a property to the value it already has leaves the
// running timer alone, so its phase is kept.
class TTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultInterval = 1000;

    explicit TTimer(QObject *owner = nullptr);

    bool enabled() const { return isEnabled; }
    void setEnabled(bool enabled);
    int interval() const { return timer.interval(); }
    void setInterval(int milliseconds);

signals:
    void OnTimer(TObject *Sender);

private:
    void restart();

    QTimer timer;
    bool isEnabled = true;
};
