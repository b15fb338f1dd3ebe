#pragma once

class QWidget;

// Font heights are stored as the design tool gives them: negative values are
// character heights in pixels without internal leading, which is Qt's pixel
// size.
int controlFontHeight(const QWidget *control);
void setControlFontHeight(QWidget *control, int height);
