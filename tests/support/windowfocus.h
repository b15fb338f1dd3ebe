#pragma once

// Giving a window the focus on a real X server the way a pager or task bar
// does: an _NET_ACTIVE_WINDOW request with a current timestamp, asked again
// until the window manager reports the window active. Window managers under
// load, or with focus-stealing prevention, need not give the focus to a
// newly mapped window; a request from a pager they do grant.

#include "xclient.h"

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <qwindowdefs.h>

#include <cstdint>

class QWidget;

class XFocusClient : public XClient
{
public:
    // On the X server of DISPLAY, or of `display` (":N").
    explicit XFocusClient(const char *display = nullptr);

    bool hasWindowManager() const;

    // The window the window manager reports active, or 0.
    xcb_window_t active() const;

    // The window manager's _NET_FRAME_EXTENTS of `window` (left, right,
    // top, bottom), or nothing while it has not set them.
    QList<std::uint32_t> frameExtents(xcb_window_t window) const;

    // Maps a window of our own until the window manager manages it (sets
    // its WM_STATE), then destroys it. A window manager that announced itself
    // may still be starting: openbox then drops a window's map request, and
    // the window is never shown.
    bool waitUntilManaging(int timeoutMs);

    // Asks until the window manager reports `window` active, within the
    // bound; each request carries the server's time of that moment.
    bool activate(xcb_window_t window, int timeoutMs);

    // Asks `window` to close with the WM_DELETE_WINDOW message that a
    // window manager sends it when the user closes it. Sent by us, not
    // asked of the window manager: under load openbox 3.6 sometimes acts on
    // neither its Alt+F4 binding nor a _NET_CLOSE_WINDOW request for a
    // window it has just activated (its debug log shows no close at all).
    bool close(xcb_window_t window);

    // A round trip through the window manager: it is asked for the frame
    // extents of a window of ours that it does not manage, and they come
    // back once it has handled everything that reached it before the
    // question (input events through XTEST, property changes of other
    // windows), and has sent what it did about them. False on no answer
    // within the bound, which only catches a hang.
    bool roundTripThroughWindowManager(int timeoutMs = 30000);

private:
    // A message of `type` about `window`, as the window manager takes it.
    static xcb_client_message_event_t clientMessage(xcb_window_t window, xcb_atom_t type);
    void askWindowManager(const xcb_client_message_event_t &request);

    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t supportingWm = XCB_ATOM_NONE;
};

// Makes the top-level window `window` (of any process) the active one on the
// X server of DISPLAY, as a pager asks for it. False when there is no window
// manager to ask or it did not grant the request within the bound.
bool activateX11Window(WId window, int timeoutMs = 20000);

// Closes the top-level window `window` (of any process) on the X server of
// DISPLAY as a window manager does when the user closes it. False when the
// server cannot be reached.
bool closeX11Window(WId window);

// A round trip through the window manager of DISPLAY (above); false without
// one or on no answer.
bool roundTripThroughWindowManager(int timeoutMs = 30000);

// Does `act` (a drag, a click through XTEST) until `done` says it took
// effect once the window manager has handled it, at most `tries` times: an
// action is repeated only once it is seen to have been dropped, never while
// the window manager may still be at it.
template<typename Act, typename Done>
bool actUntilWindowManagerDid(Act act, Done done, int tries = 5)
{
    for (int i = 0; i < tries; ++i) {
        if (i > 0)
            qInfo("dropped by the window manager; made again (%d)", i + 1);
        act();
        if (!roundTripThroughWindowManager())
            return false;
        if (done())
            return true;
    }
    return false;
}

// Waits until the X server's window manager, if any, manages new windows;
// true at once off X11 or without a window manager. For a test's start.
bool waitForWindowManager(int timeoutMs = 20000);

// Makes one of this program's windows the active one, wherever the test runs:
// through the window manager on X11 and until Qt sees it active too; by Qt
// itself where no window manager decides (offscreen, a bare X server).
bool makeActive(QWidget *widget, int timeoutMs = 20000);

// The window's frame as the window manager drew it: on X11 with a window
// manager its client area grown by the _NET_FRAME_EXTENTS it published (Qt's
// own idea of the frame, read while the window manager is still reparenting,
// can stay wrong), elsewhere Qt's frame geometry. Empty when the window
// manager published none within the bound.
QRect frameOnScreen(QWidget *widget, int timeoutMs = 20000);
