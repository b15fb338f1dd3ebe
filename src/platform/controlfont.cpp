#include "controlfont.h"

#include <QWidget>
#include <cstdlib>

int controlFontHeight(const QWidget *control)
{
    return -control->font().pixelSize();
}

void setControlFontHeight(QWidget *control, int height)
{
    QFont font = control->font();
    font.setPixelSize(std::abs(height));
    control->setFont(font);
}
