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
    // Name the face that will be used: asking for one the system lacks
    // makes Qt search every fallback family first.
    const QString face = QFont::substitute(font.family());
    if (face != font.family())
        font.setFamilies({face});
    font.setPixelSize(std::abs(height));
    control->setFont(font);
}
