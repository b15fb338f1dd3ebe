#pragma once

#include <QSize>

// What the session's display servers told the probe (displayprobe.h), and
// what the window-system choice (windowchoice.h) goes by.
namespace Backend {

struct SessionOffer
{
    // The X server could be asked: its question runs in a process of its
    // own, which the system may refuse to start.
    bool xAsked = false;
    // The X server named: it accepted a client (authorisation included)
    // before its deadline.
    bool xAnswers = false;
    // Xft.dpi in its RESOURCE_MANAGER, or 0 when unset: what Qt's X11
    // platform scales the window by.
    int xftDpi = 0;
    // It may still publish Xft.dpi: the probe was still listening for it
    // when asked (never so in what probeSession() returns).
    bool xftDpiMayFollow = false;
    // Its (first) screen's size in pixels.
    QSize xScreen;
    // How long the probe went on listening for Xft.dpi alone once both
    // servers had answered, in ms: 0 where the choice did not rest on it.
    int xftDpiWaitMs = 0;

    // The Wayland compositor named: it listed its globals and outputs before
    // its deadline.
    bool waylandAnswers = false;
    // It draws window frames itself when asked (xdg-decoration, or KDE's
    // older server-decoration protocol).
    bool serverDecorations = false;
    // ... through xdg-decoration, the protocol Qt's Wayland client asks by.
    bool xdgDecorations = false;
    // The largest output scale it announces (1 when none does): a whole
    // number, rounded up from a fractional scale.
    int outputScale = 1;
    // The largest real scale of an output, its pixels over its logical size
    // (xdg-output), or 0 where the compositor does not tell.
    double realScale = 0;
    // The outputs' logical layout, from the origin to its far corner, or
    // empty where the compositor does not tell.
    QSize logicalExtent;
};

}
