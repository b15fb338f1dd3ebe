#pragma once

class QWindow;

// Asks the window manager for a frame that cannot be resized by dragging but
// still offers minimise and maximise.
void setFixedFrame(QWindow *window);

// Undoes setFixedFrame: the user may resize the window again.
void setSizeableFrame(QWindow *window);
