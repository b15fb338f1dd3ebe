#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// The atom of `name` on the server, or XCB_ATOM_NONE.
inline xcb_atom_t internAtom(xcb_connection_t *x, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}
