#pragma once

#include <QByteArray>

// What the session's display servers answer, asked before Qt starts. Neither
// the X nor the Wayland client library gives up on a server that accepts a
// connection and then says nothing, so each question here has a deadline of
// its own, and the caller never waits past it.
namespace Backend {

struct SessionOffer
{
    // The X server named: it accepted a client (authorisation included)
    // before its deadline.
    bool xAnswers = false;
    // Xft.dpi in its RESOURCE_MANAGER, or 0 when unset: what Qt's X11
    // platform scales the window by.
    int xftDpi = 0;

    // The Wayland compositor named: it listed its globals and outputs before
    // its deadline.
    bool waylandAnswers = false;
    // It draws window frames itself when asked (xdg-decoration, or KDE's
    // older server-decoration protocol).
    bool serverDecorations = false;
    // The largest output scale it announces (1 when none does).
    int outputScale = 1;
};

// Asks the X server `xDisplay` and the compositor `waylandDisplay` (either
// may be empty: not asked) at the same time. An X server gets about a
// second; the compositor gets longer when the X server does not answer,
// since the start then depends on it alone.
SessionOffer probeSession(const QByteArray &xDisplay, const QByteArray &waylandDisplay);

}
