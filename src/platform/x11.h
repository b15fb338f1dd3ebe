#pragma once

// Whether the windows live on an X server (Qt's xcb platform).
bool onX11();

// Qt's xcb backend sends buffered requests only when it next handles X
// events, which an idle window may not do for a long time. Sends them now;
// does nothing on other platforms.
void flushWindowSystem();
