#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace Backend {

// Where a frame goes so that all of it lies in `area`: where it is if it
// fits, otherwise moved the least distance that brings it in. A frame larger
// than the area keeps its top or left edge on the area's.
QPoint frameInArea(const QRect &frame, const QRect &area);

// Moves a top-level window the least distance that brings its whole frame
// onto the available part of the screen it is on (the screen under its
// top-left corner, else under its centre, else its own). Returns whether it
// moved.
bool keepFrameOnScreen(QWidget *window);

}
