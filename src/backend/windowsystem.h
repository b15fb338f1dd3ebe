#pragma once

#include <QByteArray>

// Which window system the program's window goes to, decided before Qt
// starts. Qt would pick a Wayland compositor whenever WAYLAND_DISPLAY is set,
// but its Wayland client cannot place the window and draws a title bar of
// its own where the compositor draws none; on an X server (XWayland
// included) the window opens where it was and the window manager draws the
// frame. Only where the compositor draws frames and an X window would not be
// sharp at the desktop's scale does the window go to the compositor itself
// (platformchoice.h).
namespace Backend {

// Tells Qt which platform to use: the user's choice (QT_QPA_PLATFORM,
// -platform) as it is; else, with DISPLAY alone, the X server, unasked;
// else the compositor where it serves the window better, the X server where
// that answers, the compositor where only that answers. Returns what stands in the way of showing a window,
// as one sentence for the user, or an empty string when nothing does.
QByteArray chooseWindowSystem(int argc, char **argv);

// Why Qt could not start the platform, as one sentence for the user: the
// Wayland plugin where Qt looks for it is missing, or else the display
// cannot be opened.
QByteArray windowSystemFailure();

// How long the choice waited for the X server to publish Xft.dpi, in ms:
// 0 where it did not rest on it. What the tests see of the wait.
int xftDpiWaitMs();

// Called once Qt's platform is up; until then an X server that does not
// answer ends the program with the one sentence above.
void windowSystemStarted();

enum class WindowSystem {
    None,    // no application object yet, or a platform without a desktop (offscreen)
    X11,     // Qt's xcb platform: an X server, XWayland included
    Wayland, // one of Qt's wayland platforms: the compositor itself
};

// The window system Qt's platform runs on: once chosen, it stays until the
// program ends. The one place that asks; nativewindow.h hands each request
// to its unit (x11window.h, waylandwindow.h).
WindowSystem runningWindowSystem();

}
