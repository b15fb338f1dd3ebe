#pragma once

class QByteArray;
class QWindow;

// What the program asks of a Wayland compositor for its window (Qt's
// wayland platform), through the xdg-activation protocol. Each call returns
// at once: the request goes out and its answer is handled later on the GUI
// thread (waylandactivation.h).
namespace Backend::Wayland {

// Asks the compositor to draw the user's attention to the window; sway, for
// one, marks an unfocused window urgent. The compositor shows it its own
// way until the window is focused; nothing is asked for a window that has
// the focus already. Returns false, doing nothing, where the compositor is
// known not to offer the protocol.
bool markAttention(QWindow *window);

// Whether an activation request can carry `token`: not empty, and short
// enough for one message of the Wayland wire (the client library ends the
// whole connection, and with it the program, on a longer one).
bool carries(const QByteArray &token);

// Asks the compositor to activate the window with the launch's token, which
// ends that launch's feedback. Does nothing with a token the request cannot
// carry.
void endLaunch(QWindow *window, const QByteArray &token);

// Announces the window's current size as its least and greatest (fixed
// true), so that the compositor offers no resize and a tiling one (sway)
// floats it at that size instead of giving it a tile; or (fixed false) no
// bounds. A later resize by the program needs another call.
void setFrameFixed(QWindow *window, bool fixed);

}
