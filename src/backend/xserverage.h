#pragma once

#include <QtGlobal>

// How long an X server has run, told from /proc: only one that has just
// started may still get Xft.dpi from the desktop.
namespace Backend {

// How long the X server at the other end of the local connection `socket`
// has run, in ms, or -1 where that cannot be told. The peer of a local
// connection is the process that listens: the X server itself, or the
// compositor that started XWayland as its child; of those, the youngest
// named as an X server counts.
qint64 xServerAgeMs(int socket);

}
