#pragma once

#include <QString>

// Plain decimal, as "%d" prints it: no padding, no group separators.
inline QString IntToStr(int value)
{
    return QString::number(value);
}
