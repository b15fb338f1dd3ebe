#pragma once

// Whether the windows live on an X server (Qt's xcb platform).
bool onX11();

// Qt's xcb backend sends buffered requests only when it next handles X
// events, which an idle window may not do for a long time. Sends them now;
// does nothing on other platforms.
void flushWindowSystem();

class QString;
class QWindow;

// Sets WM_ICON_NAME, the ICCCM name that task bars and icon boxes show for
// the window; Qt sets only the EWMH one. Does nothing off X11 or before the
// native window exists.
void setX11IconName(QWindow *window, const QString &name);
