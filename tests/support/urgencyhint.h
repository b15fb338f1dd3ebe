#pragma once

// Whether a window's WM_HINTS carry the ICCCM urgency hint, read on the X
// server of DISPLAY over a connection of its own (so that it works from a
// test on any Qt platform). False when the server or the window is not
// there.

#include <QtGlobal>
#include <qwindowdefs.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

inline bool urgencyHint(WId window)
{
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    bool urgent = false;
    if (!xcb_connection_has_error(x)) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            x, xcb_get_property(x, 0, xcb_window_t(window), XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 1), nullptr);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            urgent = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply)) & (1 << 8);
        std::free(reply);
    }
    xcb_disconnect(x);
    return urgent;
}
