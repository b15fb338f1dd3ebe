#pragma once

// A pointer for a wlroots compositor (sway) that has no input device of its
// own, such as a headless one: a virtual pointer device (wlroots'
// zwlr_virtual_pointer_v1) on the test's own Wayland connection. sway gives
// its seat the pointer once the device is there, and moves and clicks go
// through its input as a real mouse's do. Every wait on the compositor is
// bounded; nothing here fails a test: the calls return false.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QSize>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

class VirtualPointer
{
public:
    VirtualPointer() = default;
    ~VirtualPointer()
    {
        if (device)
            wl_proxy_destroy(device);
        if (manager)
            wl_proxy_destroy(manager);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // Connects to the compositor at `socket` (a full path) and adds the
    // device; false where it cannot, or the compositor offers none.
    bool open(const QString &socket)
    {
        display = wl_display_connect(QFile::encodeName(socket).constData());
        if (!display)
            return false;
        static constexpr wl_registry_listener listener = {global, [](void *, wl_registry *, uint32_t) {}};
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &listener, this);
        if (!sync() || !manager)
            return false;
        device = wl_proxy_marshal_constructor(manager, 0, &deviceInterface, nullptr, nullptr);
        return device && sync();
    }

    // The pointer to `at` in a layout of `size` pixels, then a frame.
    bool moveTo(QPoint at, QSize size)
    {
        if (!device || size.isEmpty())
            return false;
        wl_proxy_marshal(device, 1, time(), uint32_t(at.x()), uint32_t(at.y()), uint32_t(size.width()),
                         uint32_t(size.height()));
        wl_proxy_marshal(device, 4);
        return sync();
    }

    // A left click where the pointer is.
    bool click()
    {
        if (!device)
            return false;
        constexpr uint32_t leftButton = 0x110; // BTN_LEFT
        for (const uint32_t state : {1u, 0u}) {
            wl_proxy_marshal(device, 2, time(), leftButton, state);
            wl_proxy_marshal(device, 4);
        }
        return sync();
    }

private:
    // The requests of the device and its manager this uses, in their order
    // on the wire (axis events left out: nothing here scrolls).
    static inline const wl_interface *noTypes[5] = {};
    static inline const wl_message deviceRequests[5] = {{"motion", "uff", noTypes},
                                                        {"motion_absolute", "uuuuu", noTypes},
                                                        {"button", "uuu", noTypes},
                                                        {"axis", "uuf", noTypes},
                                                        {"frame", "", noTypes}};
    static inline const wl_interface deviceInterface = {"zwlr_virtual_pointer_v1", 1, 5, deviceRequests, 0, nullptr};
    static inline const wl_interface *createTypes[2] = {&wl_seat_interface, &deviceInterface};
    static inline const wl_message managerRequests[1] = {{"create_virtual_pointer", "?on", createTypes}};
    static inline const wl_interface managerInterface = {
        "zwlr_virtual_pointer_manager_v1", 1, 1, managerRequests, 0, nullptr};

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
    {
        auto *self = static_cast<VirtualPointer *>(data);
        if (std::strcmp(interface, managerInterface.name) == 0 && !self->manager)
            self->manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
    }

    uint32_t time() const { return uint32_t(clock.elapsed()); }

    // A round trip through the compositor, bounded: the compositor has
    // taken every request sent before it.
    bool sync()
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
            while (!failed && wl_display_prepare_read(display) != 0)
                failed = wl_display_dispatch_pending(display) < 0;
            if (failed)
                break;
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
        if (!done)
            wl_callback_destroy(callback); // no answer is kept for it
        return done;
    }

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_proxy *manager = nullptr;
    wl_proxy *device = nullptr;
    QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};
