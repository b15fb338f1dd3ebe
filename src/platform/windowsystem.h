#pragma once

#include <QByteArray>

// Which window system the program's window goes to, decided before Qt
// starts. Qt would pick a Wayland compositor whenever WAYLAND_DISPLAY is set,
// but its Wayland client cannot place the window, draws a title bar of its
// own where the compositor draws none, and cannot flash the window; on an X
// server (XWayland included) all of that works.
namespace Platform {

// Tells Qt which platform to use: the user's choice (QT_QPA_PLATFORM,
// -platform) as it is; else the X server when one is reachable; else the
// Wayland compositor. Returns what stands in the way of showing a window,
// as one sentence for the user, or an empty string when nothing does.
QByteArray chooseWindowSystem(int argc, char **argv);

// Why Qt could not start the platform, as one sentence for the user: the
// Wayland plugin where Qt looks for it is missing, or else the display
// cannot be opened.
QByteArray windowSystemFailure();

}
