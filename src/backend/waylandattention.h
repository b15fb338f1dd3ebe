#pragma once

class QByteArray;
class QWindow;

namespace Backend {

// Whether the windows live on a Wayland compositor (Qt's wayland platform).
bool onWayland();

// Asks the compositor to draw the user's attention to the window, through
// the xdg-activation protocol; sway, for one, marks an unfocused window
// urgent. Returns at once: the request goes out and its answer is handled
// later on the GUI thread. Returns false, doing nothing, where the
// compositor is known not to offer the protocol.
bool requestWaylandAttention(QWindow *window);

// Whether an activation request can carry `token`: not empty, and short
// enough for one message of the Wayland wire (the client library ends the
// whole connection, and with it the program, on a longer one).
bool waylandRequestCarries(const QByteArray &token);

// Asks the compositor to activate the window with a token the program was
// handed (its launch's), which also ends that launch's feedback. Returns at
// once, as above. Does nothing with a token the request cannot carry.
void activateWaylandWindow(QWindow *window, const QByteArray &token);

}
