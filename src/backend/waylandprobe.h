#pragma once

#include "sessionoffer.h"

#include <QByteArray>

#include <memory>
#include <poll.h>

// Asks a Wayland compositor what it offers, without blocking: the Wayland
// client library does not give up on a compositor that accepts a
// connection and then says nothing, so the caller polls and keeps the
// deadline (displayprobe.h).
namespace Backend {

// Lists the compositor's globals, binds its outputs, and waits for their
// scale, current mode and logical size: two round trips. What the
// compositor says is bounded before it counts. While a probe lives, the
// Wayland client library's own messages are held back: the one line the
// program prints says what failed.
class WaylandProbe
{
public:
    // Connects to the compositor WAYLAND_DISPLAY would name as `name`; not
    // asked where `name` is empty.
    explicit WaylandProbe(const QByteArray &name);
    ~WaylandProbe();

    WaylandProbe(const WaylandProbe &) = delete;
    WaylandProbe &operator=(const WaylandProbe &) = delete;

    // Connected, and neither answered nor failed yet.
    bool waiting() const;
    // It listed its globals and told about its outputs.
    bool answers() const;
    // What to poll for, after anything queued is sent; no descriptor where
    // it is no longer waited for.
    pollfd prepare();
    // Reads and handles what arrived.
    void handle(short revents);
    // What it told, into the compositor's part of `offer`.
    void describe(SessionOffer &offer) const;

private:
    struct Client;
    std::unique_ptr<Client> client;
};

}
