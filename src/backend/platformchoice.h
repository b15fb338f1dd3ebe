#pragma once

#include "sessionoffer.h"

#include <QByteArray>

// The whole choice of Qt's platform before Qt starts, from what the
// environment says and what the probe saw: nothing here asks a server or
// changes the environment (windowsystem.cpp does both). Its cases are the
// rows of docs/windowsystem.md.
namespace Backend {

// What the environment says.
struct StartEnvironment
{
    // -platform NAME, else QT_QPA_PLATFORM: the user's own choice, a list
    // split by ';', each name followed by options after ':'.
    QByteArray userPlatform;
    QByteArray xDisplay;              // DISPLAY
    QByteArray waylandDisplay;        // WAYLAND_DISPLAY
    bool decorationSwitchSet = false; // QT_WAYLAND_DISABLE_WINDOWDECORATION set
    bool waylandSocket = false;       // WAYLAND_SOCKET hands Qt its connection
};

// The servers the probe asks first (displayprobe.h); both empty: none.
struct ServersToAsk
{
    QByteArray x;
    QByteArray wayland;
};

ServersToAsk serversToAsk(const StartEnvironment &environment);

struct PlatformChoice
{
    // For QT_QPA_PLATFORM; empty: the user's choice stays.
    QByteArray platform;
    // What stands in the way of a window, one sentence for the user; empty
    // where nothing does.
    QByteArray message;
    // Watch Qt's X start (xstartwatch.h), ending a silent one with this
    // sentence; empty: no watch.
    QByteArray xSilence;
    // What the user is told should Qt not open the X display.
    QByteArray xFailure = "needs a graphical session (the display cannot be opened)";
    // Set QT_WAYLAND_DISABLE_WINDOWDECORATION: the compositor draws the
    // frame, and Qt need not load its EGL integration to find out.
    bool leaveFrame = false;
};

// `seen`: what the probe saw when asked serversToAsk(environment), a
// default offer where it asked nothing.
PlatformChoice choosePlatform(const StartEnvironment &environment, const SessionOffer &seen);

}
