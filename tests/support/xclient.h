#pragma once

// The tests' own client of a real X server: property and focus reads, the
// messages a pager or launcher sends, the server's time and the events it
// sends back, on one connection for the object's life (so it works from a
// test on any Qt platform). A read from a server that is not there gives
// the empty answer; nothing here fails a test.

#include <QList>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>

class XClient
{
public:
    // On the X server of DISPLAY, or of `display` (":N").
    explicit XClient(const char *display = nullptr);
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    bool usable() const;

    // The atom of `name` on the server, or XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name) const;

    bool hasProperty(xcb_window_t window, xcb_atom_t property) const;
    // A property of type WINDOW, or XCB_WINDOW_NONE.
    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property) const;
    // A property of `count` 32-bit values of `type`; empty unless it holds
    // exactly that many.
    QList<std::uint32_t> values32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int count) const;
    // Whether the window's WM_HINTS carry the ICCCM urgency hint.
    bool urgencyHint(xcb_window_t window) const;
    // Whether the keyboard focus is on `window` or inside it.
    bool hasInputFocus(xcb_window_t window) const;

    // A window of our own on the root window, unmapped.
    xcb_window_t createWindow(std::uint16_t windowClass, std::uint32_t eventMask = 0);
    // Sends `message` to `to` with `eventMask` (on the root window: as a
    // request to the window manager).
    void sendMessage(xcb_window_t to, std::uint32_t eventMask, const xcb_client_message_event_t &message);
    // A round trip: what was sent before has reached the server. False
    // when the connection is gone.
    bool roundTrip();

    // The server's current time: a zero-length append to a property of our
    // own window, whose PropertyNotify the server stamps; XCB_CURRENT_TIME
    // when none came back.
    xcb_timestamp_t serverTime();

    // Hands each event that has come, in order, to `take`.
    void takeEvents(const std::function<void(const xcb_generic_event_t &)> &take);

protected:
    xcb_connection_t *const x;
    xcb_window_t root = XCB_WINDOW_NONE;

private:
    struct FreeEvent
    {
        void operator()(xcb_generic_event_t *event) const { std::free(event); }
    };
    using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

    xcb_window_t clock = XCB_WINDOW_NONE;
    // Events that came while serverTime() waited for its own.
    std::deque<Event> held;
};
