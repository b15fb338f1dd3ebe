#pragma once

// A private session bus, as a desktop session gives its programs one: a
// dbus-daemon on a socket of the caller's, in a process the caller has set
// up (its environment, log and process group) and ends by its id.

#include <QProcess>
#include <QString>

enum class BusServices {
    // The machine's installed services start when asked for, as in a
    // desktop session.
    OnRequest,
    // None starts on request: a call to a service nobody runs fails at
    // once, as it does where the service is absent, so what happens to be
    // installed (portals, accessibility) plays no part.
    None,
};

// Starts the bus on `process` and waits until it takes clients. Returns its
// address, or an empty string once it ended or did not come up in time.
QString startSessionBus(QProcess &process, const QString &socket, BusServices services);
