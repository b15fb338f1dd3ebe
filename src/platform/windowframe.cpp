#include "windowframe.h"

void setFixedFrame(QWindow *)
{
}
