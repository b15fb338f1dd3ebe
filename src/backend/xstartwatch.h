#pragma once

#include <QByteArray>

// Qt's X11 platform waits for the X server's answer to its connection
// without a bound, so an X server that takes the connection and then says
// nothing (hung, stopped) would hold the start for good. A thread watches
// the start instead of delaying it: it costs a normal start nothing but the
// thread, and asks the server itself only once Qt's start is slow.
namespace Backend {

// Starts the watch as Qt is about to connect to the X server `display`.
// Should the platform not be up within the X server's second, a connection
// of the watch's own (xprobe.h) tells a slow start from a silent server:
// one that answers it is left to finish. Where the system refuses the
// process that asks, Qt's connection alone tells. Only where neither
// connection has an answer after about twelve seconds of the program
// running (time it spent stopped does not count) does the watch print
// "<program>: <line>" on stderr and end the program with status 1.
void watchXStart(const QByteArray &program, const QByteArray &display, const QByteArray &line);

// The platform is up: the watch ends. Does nothing where none runs.
void endXStartWatch();

}
