#pragma once

class QWindow;

namespace Backend {

// Takes the launch ids a desktop hands a program it starts
// (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN) out of the environment, before
// the window system starts: they belong to this launch only, not to
// programs started later from here, and Qt's own answer on X11 writes an id
// with spaces so that no desktop recognises it.
void takeLaunchIds();

// Called as the main window is first shown, before it is mapped: names the
// launch on the window (X11's _NET_STARTUP_ID), so the desktop ties the
// window to it.
void tagWindowWithLaunch(QWindow *window);

// Called once the main window is on screen: tells the desktop the launch
// is complete, which ends its launch feedback (a spinner, a bouncing
// cursor). On X11 a startup-notification "remove" message; on Wayland an
// xdg-activation request with the token. Once only; later calls do nothing.
void endLaunchFeedback(QWindow *window);

}
