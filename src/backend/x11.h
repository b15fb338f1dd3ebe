#pragma once

class QByteArray;
class QString;
class QWindow;

namespace Backend {

// Whether the windows live on an X server (Qt's xcb platform).
bool onX11();

// Qt's xcb backend sends buffered requests only when it next handles X
// events, which an idle window may not do for a long time. Sends them now;
// does nothing on other platforms.
void flushWindowSystem();

// Sets WM_ICON_NAME, the ICCCM name that task bars and icon boxes show for
// the window; Qt sets only the EWMH one. Does nothing off X11 or before the
// native window exists.
void setX11IconName(QWindow *window, const QString &name);

// Switches the window's attention marks on or off together: its
// _NET_WM_STATE_DEMANDS_ATTENTION, through the window manager as EWMH asks
// of a mapped window, and the ICCCM urgency hint in its WM_HINTS, which some
// panels and window managers read instead. The window manager clears only
// the first itself when the window is activated. Does nothing off X11 or
// before the native window exists.
void setX11DemandsAttention(QWindow *window, bool on);

// Sets _NET_STARTUP_ID, the startup-notification id the program was started
// with, on the window, so that the desktop ends that launch's feedback when
// it maps the window. Does nothing off X11 or before the native window
// exists.
void setX11StartupId(QWindow *window, const QByteArray &id);

// Sends a startup-notification message ("remove: ID=...", its values
// escaped already) to the root window, from the given window, as the
// startup-notification protocol has it: in 20-byte pieces, the first as
// _NET_STARTUP_INFO_BEGIN. Does nothing off X11 or before the native window
// exists.
void sendX11StartupMessage(QWindow *window, const QByteArray &message);

}
