#pragma once

// Startup-notification messages as a desktop's launcher and monitor see
// them: the _NET_STARTUP_INFO client messages on the root window of the X
// server of DISPLAY, read on a connection of our own and parsed the way the
// protocol has it (space-separated key=value pairs, values escaped with a
// backslash or quoted).

#include "xclient.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

struct StartupMessage
{
    QString type; // "new", "change", "remove"
    QMap<QString, QString> values;
    QByteArray raw;
};

StartupMessage parseStartupMessage(const QByteArray &raw);

class StartupMonitor : public XClient
{
public:
    StartupMonitor();

    // The whole messages that have arrived so far.
    QList<StartupMessage> messages();

    // Sends a message as a launcher does ("new: ID=... NAME=..."), from a
    // window of its own; false when it could not be sent.
    bool send(const QByteArray &message);

private:
    // Pieces of one message come from one window; the first is the BEGIN one.
    void take(const xcb_client_message_event_t &piece);

    xcb_atom_t begin = XCB_ATOM_NONE;
    xcb_atom_t more = XCB_ATOM_NONE;
    QMap<xcb_window_t, QByteArray> pending;
    QList<StartupMessage> done;
};
