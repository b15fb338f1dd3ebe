#pragma once

#include "form.h"

#include <cstdint>

// Flags of FlashWindowEx that the program passes.
constexpr std::uint32_t FLASHW_CAPTION = 1;
constexpr std::uint32_t FLASHW_TRAY = 2;

struct FLASHWINFO
{
    std::uint32_t cbSize;
    HWND hwnd;
    std::uint32_t dwFlags;
    std::uint32_t uCount;
    std::uint32_t dwTimeout; // 0: the cursor blink rate
};

// Asks the desktop to draw attention to the window uCount times (the form
// asks for 2 when a set ends: TMain::signalend in veskform.cpp): its
// demands-attention state and urgency hint go on and off once per cycle, on
// timers of the GUI thread, and the last time stays on until the window is
// activated (cleared at once for a window that is active by then). A new
// request replaces a running one; a window still marked from an earlier
// request flashes again. dwFlags is not looked at: the window manager draws
// the title bar and the task-bar button the same way, and the program always
// asks for both (FLASHW_CAPTION | FLASHW_TRAY).
// Returns true when a flash was started.
bool FlashWindowEx(const FLASHWINFO *info);
