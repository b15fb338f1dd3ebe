#pragma once

#include "sessionoffer.h"

// Which of an X server and a Wayland compositor that both answer serves the
// window better, from what they told the probe. Native Wayland serves
// better only where the compositor draws the frame and an X window would
// come out enlarged (blurred) or smaller than the desktop's scale; where X
// is sharp at the scale, X keeps what only it offers: the stored position
// and a frame the window manager draws.
namespace Backend {

enum class WindowChoice {
    X11,
    Wayland,
    // X clients are left to scale themselves and the X server has not
    // published Xft.dpi yet: a compositor that has only just started its
    // X server publishes it a little later.
    AwaitXftDpi,
};

WindowChoice compareWindowSystems(const SessionOffer &offer);

// The comparison waits for Xft.dpi: what the probe is told (displayprobe.h).
bool awaitsXftDpi(const SessionOffer &offer);

}
