#pragma once

#include "sessionoffer.h"

#include <QByteArray>

// What the session's display servers answer, asked before Qt starts. Neither
// the X nor the Wayland client library gives up on a server that accepts a
// connection and then says nothing, so each question has a deadline of its
// own (xprobe.h, waylandprobe.h), and the caller never waits past it.
namespace Backend {

// Whether the choice between the two servers, from what they have told so
// far, waits for the X server to publish Xft.dpi.
using AwaitsXftDpi = bool (*)(const SessionOffer &offer);

// Asks the X server `xDisplay` and the compositor `waylandDisplay` (either
// may be empty: not asked) at the same time. An X server gets about a
// second; the compositor gets longer when the X server does not answer,
// since the start then depends on it alone. Where `awaitsXftDpi` says so
// once both have answered, the X server gets up to three seconds to
// publish Xft.dpi.
SessionOffer probeSession(const QByteArray &xDisplay, const QByteArray &waylandDisplay, AwaitsXftDpi awaitsXftDpi);

}
