#pragma once

// A pointer for a wlroots compositor (sway) that has no input device of its
// own, such as a headless one: a virtual pointer device (wlroots'
// zwlr_virtual_pointer_v1) on the test's own Wayland connection. sway gives
// its seat the pointer once the device is there, and moves and clicks go
// through its input as a real mouse's do. Every wait on the compositor is
// bounded; nothing here fails a test: the calls return false.
#include <QElapsedTimer>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>

struct wl_display;
struct wl_proxy;
struct wl_registry;

class VirtualPointer
{
public:
    VirtualPointer();
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // Connects to the compositor at `socket` (a full path) and adds the
    // device; false where it cannot, or the compositor offers none.
    bool open(const QString &socket);

    // The pointer to `at` in a layout of `size` pixels, then a frame.
    bool moveTo(QPoint at, QSize size);

    // A left click where the pointer is.
    bool click();

private:
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    uint32_t time() const { return uint32_t(clock.elapsed()); }
    // A round trip through the compositor, bounded: the compositor has
    // taken every request sent before it.
    bool sync();

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_proxy *manager = nullptr;
    wl_proxy *device = nullptr;
    QElapsedTimer clock;
};
