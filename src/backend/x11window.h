#pragma once

class QByteArray;
class QString;
class QWindow;

// What the program asks of an X server and its window manager for its
// window (Qt's xcb platform). Each call does nothing before the native
// window exists, or where no X connection is open.
namespace Backend::X11 {

// Switch the window's attention marks on or off together: its
// _NET_WM_STATE_DEMANDS_ATTENTION, through the window manager as EWMH asks
// of a mapped window, and the ICCCM urgency hint in its WM_HINTS, which some
// panels and window managers read instead. The window manager clears only
// the first itself when the window is activated; the urgency hint goes when
// the platform's flashing (flashwindow.cpp) sees the window become active
// and calls clearAttention().
void markAttention(QWindow *window);
void clearAttention(QWindow *window);

// Sets _NET_STARTUP_ID, the startup-notification id the program was started
// with, on the window, so that the desktop ties the window to that launch.
void tagLaunch(QWindow *window, const QByteArray &startupId);

// Sends the startup-notification "remove" message for the launch to the
// root window, from the given window, which ends the desktop's launch
// feedback. Does nothing for an empty id.
void endLaunch(QWindow *window, const QByteArray &startupId);

// Asks the window manager for a frame that cannot be resized by dragging
// but still offers minimise and maximise, or (fixed false) for the usual
// sizeable one.
void setFrameFixed(QWindow *window, bool fixed);

// Sets WM_ICON_NAME, the ICCCM name that task bars and icon boxes show for
// the window; Qt sets only the EWMH one.
void setIconName(QWindow *window, const QString &name);

}
