/*
 * Drives a compositor's virtual pointer through hand-written libwayland tables, sending raw
 * requests by opcode. open() has to succeed first: it connects, lets global() bind the manager
 * while sync() dispatches the registry's answers, then creates the device. moveTo() and click()
 * queue their requests and end with sync(), so true means that the compositor has answered after
 * them.
 */
#include "virtualpointer.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

namespace {

// The requests of the device and its manager this uses, in their order on
// the wire (axis events left out: nothing here scrolls).
const wl_interface *noTypes[5] = {};
// A request's opcode is its index here, so wl_proxy_marshal(device, 4) sends frame. No entry can
// be moved or dropped, not even axis, which is never sent. noTypes has five slots because
// motion_absolute, the longest, takes five arguments.
const wl_message deviceRequests[5] = {{"motion", "uff", noTypes},
                                      {"motion_absolute", "uuuuu", noTypes},
                                      {"button", "uuu", noTypes},
                                      {"axis", "uuf", noTypes},
                                      {"frame", "", noTypes}};
const wl_interface deviceInterface = {"zwlr_virtual_pointer_v1", 1, 5, deviceRequests, 0, nullptr};
const wl_interface *createTypes[2] = {&wl_seat_interface, &deviceInterface};
const wl_message managerRequests[1] = {{"create_virtual_pointer", "?on", createTypes}};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 1, managerRequests, 0, nullptr};

} // namespace

VirtualPointer::VirtualPointer()
{
    clock.start();
}

VirtualPointer::~VirtualPointer()
{
    // Proxies go before the connection they belong to. Each is checked because open() may have
    // stopped half way.
    if (device)
        wl_proxy_destroy(device);
    if (manager)
        wl_proxy_destroy(manager);
    if (registry)
        wl_registry_destroy(registry);
    if (display)
        wl_display_disconnect(display);
}

bool VirtualPointer::open(const QString &socket)
{
    display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!display)
        return false;
    static constexpr wl_registry_listener listener = {global, [](void *, wl_registry *, uint32_t) {}};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, this);
    // Answers come in order, so once this round trip is over global() has seen what the registry
    // announced; a manager still null means that none is offered.
    if (!sync() || !manager)
        return false;
    // The first null is the optional seat of "?on", the second holds the place of the new object's
    // id.
    device = wl_proxy_marshal_constructor(manager, 0, &deviceInterface, nullptr, nullptr);
    return device && sync();
}

bool VirtualPointer::moveTo(QPoint at, QSize size)
{
    // An empty size would leave the position nothing to be measured against.
    if (!device || size.isEmpty())
        return false;
    wl_proxy_marshal(device, 1, time(), uint32_t(at.x()), uint32_t(at.y()), uint32_t(size.width()),
                     uint32_t(size.height()));
    wl_proxy_marshal(device, 4);
    return sync();
}

bool VirtualPointer::click()
{
    if (!device)
        return false;
    constexpr uint32_t leftButton = 0x110; // BTN_LEFT
    // Pressed, then released, each closed by a frame of its own.
    for (const uint32_t state : {1u, 0u}) {
        wl_proxy_marshal(device, 2, time(), leftButton, state);
        wl_proxy_marshal(device, 4);
    }
    return sync();
}

void VirtualPointer::global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *self = static_cast<VirtualPointer *>(data);
    // The first match is kept, bound at version 1, which is the version the tables describe.
    if (std::strcmp(interface, managerInterface.name) == 0 && !self->manager)
        self->manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
}

bool VirtualPointer::sync()
{
    bool done = false;
    static constexpr wl_callback_listener listener = {[](void *data, wl_callback *callback, uint32_t) {
        *static_cast<bool *>(data) = true;
        wl_callback_destroy(callback);
    }};
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &listener, &done);
    const QDeadlineTimer deadline(20000);
    bool failed = false;
    while (!done && !failed && !deadline.hasExpired()) {
        // A read cannot be prepared while events are queued, so those are dispatched first. Once
        // it is prepared, it must be either read or cancelled.
        while (!failed && wl_display_prepare_read(display) != 0)
            failed = wl_display_dispatch_pending(display) < 0;
        if (failed)
            break;
        // EAGAIN only means that the socket is full: a later pass flushes the rest, and the 100 ms
        // cap on poll brings that pass round even if nothing arrives.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            failed = true;
            break;
        }
        pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
        if (poll(&fd, 1, int(qMin<qint64>(deadline.remainingTime(), 100))) <= 0)
            wl_display_cancel_read(display);
        else if (wl_display_read_events(display) < 0)
            break;
        failed = wl_display_dispatch_pending(display) < 0;
    }
    // The listener writes to done, a local, so an unanswered callback must not outlive this call.
    // An answered one was destroyed by its listener.
    if (!done)
        wl_callback_destroy(callback); // no answer is kept for it
    return done;
}
