#pragma once

#include "form.h"

#include <cstdint>
#include <functional>

constexpr std::uint32_t FLASHW_STOP = 0;
constexpr std::uint32_t FLASHW_CAPTION = 1;
constexpr std::uint32_t FLASHW_TRAY = 2;
constexpr std::uint32_t FLASHW_ALL = FLASHW_CAPTION | FLASHW_TRAY;

struct FLASHWINFO
{
    std::uint32_t cbSize;
    HWND hwnd;
    std::uint32_t dwFlags;
    std::uint32_t uCount;
    std::uint32_t dwTimeout; // 0: the cursor blink rate
};

// Asks the desktop to draw attention to the window uCount times: its
// demands-attention state goes on and off once per cycle, on timers of the
// GUI thread, and the last time stays on until the window is activated
// (cleared at once for a window that is active by then). dwFlags FLASHW_STOP
// ends a running flash and clears the mark; a new request replaces it.
// Returns true when a flash was started.
bool FlashWindowEx(const FLASHWINFO *info);

namespace Platform {
// Test seam: while set, FlashWindowEx hands the request here instead of to
// the window system. Pass nullptr to go back.
using FlashWindowHandler = std::function<bool(const FLASHWINFO &info)>;
void setFlashWindowHandler(FlashWindowHandler handler);

// True while a flash started by FlashWindowEx is still going on and off; a
// mark left on afterwards is not a running flash.
bool isFlashing();
}
