#pragma once

class QByteArray;
class QString;
class QWindow;

// What the program asks of the window system for its window, handed to the
// unit of the one that runs (x11window.h, waylandwindow.h). A request the
// running window system has no means for does nothing.
namespace Backend {

// How an attention mark lasts.
enum class AttentionMark {
    Refused,      // the window system offers none
    Switchable,   // until the program clears it, so it can flash (X11; also where nothing shows it)
    UntilFocused, // the desktop's, shown its own way until the window has the focus (Wayland)
};

// Marks the window as wanting the user's attention; says how the mark
// lasts.
AttentionMark markAttention(QWindow *window);

// Takes a switchable mark off again.
void clearAttention(QWindow *window);

// Called before the window is first mapped: ties it to the launch that
// started the program (X11's _NET_STARTUP_ID).
void tagLaunch(QWindow *window, const QByteArray &startupId);

// Tells the desktop the launch is complete, with the ids the program was
// started with; either may be empty.
void endLaunch(QWindow *window, const QByteArray &startupId, const QByteArray &activationToken);

// A frame the user cannot drag to another size, while minimise and maximise
// stay available (on Wayland the compositor may offer no maximise then), or
// (fixed false) the usual sizeable one.
void setFrameFixed(QWindow *window, bool fixed);

// The name task bars show for the window where it differs from its caption.
void setIconName(QWindow *window, const QString &name);

}
