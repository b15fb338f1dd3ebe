/*
 * Connects to a compositor on a socket of its own and collects what it offers in at most two round
 * trips: the first lists the globals, the second brings the details of the outputs. The caller
 * drives it: while waiting() holds, it polls what prepare() returns and passes the result to
 * handle(). The listeners run inside those two calls and write into the one Client, which
 * describe() then sums up.
 */
#include "waylandprobe.h"

#include <QList>
#include <QPoint>
#include <QSize>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xdg-output-unstable-v1-client.h>

namespace {

// The Wayland client library reports a failed connection on stderr itself;
// while probing, the one line the program prints says it instead.
bool quietWayland = false;

// The handler stays installed after a probe ends, so it has to print again once the flag is
// cleared.
void waylandLog(const char *format, va_list args)
{
    if (!quietWayland)
        std::vfprintf(stderr, format, args);
}

// Where libwayland would look for the socket WAYLAND_DISPLAY names.
QByteArray waylandSocketPath(const QByteArray &name)
{
    if (name.startsWith('/'))
        return name;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    return runtime + '/' + name;
}

// Connects without blocking: a compositor that does not take the
// connection counts as one that does not answer.
int connectWayland(const QByteArray &name)
{
    const QByteArray path = waylandSocketPath(name);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for a terminating zero, which the zeroed address supplies. An empty
    // path means there is no runtime directory to look in.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What one output has told so far. Until a plausible event arrives, mode and size stay invalid,
// which the sums below take as unknown.
struct Output
{
    wl_output *output = nullptr;
    zxdg_output_v1 *logical = nullptr;
    int scale = 1;
    int transform = 0;
    QSize mode;
    QPoint position;
    QSize size;
};

// Limits for sizes and places in pixels, beyond which nothing is real.
bool plausible(int32_t length)
{
    // The upper bound also keeps later sums small: a place and a length of 65536 each add up to
    // 131072, far inside an int.
    return length > 0 && length <= 1 << 16;
}
bool plausiblePlace(int32_t at)
{
    return at >= -(1 << 16) && at <= 1 << 16;
}

} // namespace

// The connection and what the compositor said on it.
struct Backend::WaylandProbe::Client
{
    ~Client();

    int outputScale() const;
    double realScale() const;
    QSize logicalExtent() const;
    Output *find(wl_output *output);
    Output *find(zxdg_output_v1 *logical);
    void sync();

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void globalRemove(void *, wl_registry *, uint32_t) {}
    static void done(void *data, wl_callback *callback, uint32_t);
    static void outputGeometry(void *data, wl_output *output, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                               const char *, int32_t transform);
    static void outputMode(void *data, wl_output *output, uint32_t flags, int32_t width, int32_t height, int32_t);
    static void outputDone(void *, wl_output *) {}
    static void outputScaleOf(void *data, wl_output *output, int32_t factor);
    static void logicalPosition(void *data, zxdg_output_v1 *logical, int32_t x, int32_t y);
    static void logicalSize(void *data, zxdg_output_v1 *logical, int32_t width, int32_t height);
    static void logicalDone(void *, zxdg_output_v1 *) {}
    static void logicalText(void *, zxdg_output_v1 *, const char *) {}

    static constexpr wl_registry_listener registryListener = {global, globalRemove};
    static constexpr wl_callback_listener callbackListener = {done};
    // The last two entries, name and description, belong to version 4 of the interface; the
    // outputs are bound at version 2, so they are not called.
    static constexpr wl_output_listener outputListener = {outputGeometry, outputMode, outputDone,
                                                          outputScaleOf,  nullptr,    nullptr};
    static constexpr zxdg_output_v1_listener logicalListener = {logicalPosition, logicalSize, logicalDone, logicalText,
                                                                logicalText};

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    // The sync still unanswered, or null; the destructor frees it if the probe ends early.
    wl_callback *callback = nullptr;
    zxdg_output_manager_v1 *outputManager = nullptr;
    // Appending may move the elements, so the listeners get the Client as their data and look the
    // output up by its proxy each time. A pointer from find() is good only until the next append.
    QList<Output> outputs;
    int roundTrips = 0;
    bool finished = false;
    bool failed = false;
    bool decorationManager = false;
    bool xdgDecorationManager = false;
};

// Every proxy goes before the display, since destroying one still uses the connection. After a
// failed connect all of these are null or empty and nothing happens.
Backend::WaylandProbe::Client::~Client()
{
    for (const Output &output : outputs) {
        if (output.logical)
            zxdg_output_v1_destroy(output.logical);
        wl_output_destroy(output.output);
    }
    if (outputManager)
        zxdg_output_manager_v1_destroy(outputManager);
    if (callback)
        wl_callback_destroy(callback);
    if (registry)
        wl_registry_destroy(registry);
    if (display)
        wl_display_disconnect(display);
}

int Backend::WaylandProbe::Client::outputScale() const
{
    int largest = 1;
    for (const Output &output : outputs)
        largest = qMax(largest, output.scale);
    return largest;
}

// Pixels over logical size, for the output that has the most.
double Backend::WaylandProbe::Client::realScale() const
{
    // Stays 0 when no output has told both its mode and its logical size, so 0 means unknown.
    double largest = 0;
    for (const Output &output : outputs) {
        // The mode is given before rotation and the logical size after it, so a turned output
        // compares its mode's height with its logical width. A mode of 3840x2160 turned to
        // 1440x2560 logical gives 2160 / 1440 = 1.5.
        const bool turned = output.transform % 2 == 1; // 90 or 270 degrees, flipped or not
        const int pixels = turned ? output.mode.height() : output.mode.width();
        if (pixels > 0 && output.size.width() > 0)
            largest = qMax(largest, qBound(0.25, double(pixels) / output.size.width(), 16.0));
    }
    return largest;
}

// Empty unless every output told its logical place and size.
QSize Backend::WaylandProbe::Client::logicalExtent() const
{
    QSize extent;
    for (const Output &output : outputs) {
        if (output.size.isEmpty())
            return {};
        // Takes the furthest right and bottom edges: 1920x1080 at 0,0 beside 2560x1440 at 1920,0
        // gives 4480x1440.
        extent = extent.expandedTo(
            QSize(output.position.x() + output.size.width(), output.position.y() + output.size.height()));
    }
    return extent;
}

Output *Backend::WaylandProbe::Client::find(wl_output *output)
{
    for (Output &known : outputs) {
        if (known.output == output)
            return &known;
    }
    return nullptr;
}

Output *Backend::WaylandProbe::Client::find(zxdg_output_v1 *logical)
{
    for (Output &known : outputs) {
        if (known.logical == logical)
            return &known;
    }
    return nullptr;
}

// The compositor handles requests in order, so this callback comes after the events that earlier
// requests set off. Only one may be pending, as the field holds a single one.
void Backend::WaylandProbe::Client::sync()
{
    callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &callbackListener, this);
}

void Backend::WaylandProbe::Client::global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                                           uint32_t version)
{
    auto *probe = static_cast<Client *>(data);
    // The xdg manager sets both flags; the KDE one sets only the general flag.
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        probe->xdgDecorationManager = true;
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0
        || std::strcmp(interface, "org_kde_kwin_server_decoration_manager") == 0) {
        probe->decorationManager = true;
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
        // Version 2 brings the scale; nothing later is asked for.
        auto *output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(output, &outputListener, probe);
        Output known;
        known.output = output;
        probe->outputs.append(known);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !probe->outputManager) {
        // Version 1 brings the logical place and size.
        probe->outputManager = static_cast<zxdg_output_manager_v1 *>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1));
    }
}

void Backend::WaylandProbe::Client::done(void *data, wl_callback *callback, uint32_t)
{
    auto *probe = static_cast<Client *>(data);
    wl_callback_destroy(callback);
    probe->callback = nullptr;
    // The first round trip listed the globals and bound the outputs; the
    // second brought what the outputs say about themselves.
    if (++probe->roundTrips == 1 && !probe->outputs.isEmpty()) {
        // Done here and not in global(), because the manager may be announced after some of the
        // outputs; by now both are known.
        if (probe->outputManager) {
            for (Output &output : probe->outputs) {
                output.logical = zxdg_output_manager_v1_get_xdg_output(probe->outputManager, output.output);
                zxdg_output_v1_add_listener(output.logical, &logicalListener, probe);
            }
        }
        // Sent after the requests above, so the second answer arrives behind the logical sizes.
        // Without outputs there is nothing to ask, and one round trip is enough.
        probe->sync();
    } else {
        probe->finished = true;
    }
}

void Backend::WaylandProbe::Client::outputGeometry(void *data, wl_output *output, int32_t, int32_t, int32_t, int32_t,
                                                   int32_t, const char *, const char *, int32_t transform)
{
    Output *known = static_cast<Client *>(data)->find(output);
    if (known && transform >= 0 && transform <= 7)
        known->transform = transform;
}

void Backend::WaylandProbe::Client::outputMode(void *data, wl_output *output, uint32_t flags, int32_t width,
                                               int32_t height, int32_t)
{
    Output *known = static_cast<Client *>(data)->find(output);
    // An output may list several modes; only the current one counts.
    if (known && (flags & WL_OUTPUT_MODE_CURRENT) && plausible(width) && plausible(height))
        known->mode = QSize(width, height);
}

void Backend::WaylandProbe::Client::outputScaleOf(void *data, wl_output *output, int32_t factor)
{
    Output *known = static_cast<Client *>(data)->find(output);
    if (known && factor >= 1 && factor <= 16)
        known->scale = factor;
}

void Backend::WaylandProbe::Client::logicalPosition(void *data, zxdg_output_v1 *logical, int32_t x, int32_t y)
{
    Output *known = static_cast<Client *>(data)->find(logical);
    if (known && plausiblePlace(x) && plausiblePlace(y))
        known->position = QPoint(qMax(0, x), qMax(0, y));
}

void Backend::WaylandProbe::Client::logicalSize(void *data, zxdg_output_v1 *logical, int32_t width, int32_t height)
{
    Output *known = static_cast<Client *>(data)->find(logical);
    // A refused size leaves the old one in place; if that is still empty, logicalExtent() is empty
    // for all outputs together.
    if (known && plausible(width) && plausible(height))
        known->size = QSize(width, height);
}

Backend::WaylandProbe::WaylandProbe(const QByteArray &name)
    : client(std::make_unique<Client>())
{
    // Set before connecting, so that a failure there is already quiet.
    wl_log_set_handler_client(waylandLog);
    quietWayland = true;
    // Without a name or a connection the display stays null, and waiting() and answers() are both
    // false from the start.
    const int fd = name.isEmpty() ? -1 : connectWayland(name);
    if (fd < 0)
        return;
    client->display = wl_display_connect_to_fd(fd); // owns the socket from here on
    if (!client->display)
        return;
    client->registry = wl_display_get_registry(client->display);
    wl_registry_add_listener(client->registry, &Client::registryListener, client.get());
    // This only queues the requests; the first prepare() sends them.
    client->sync();
}

Backend::WaylandProbe::~WaylandProbe()
{
    // Torn down by hand while the flag is still set; left to the member's own destruction, it
    // would run after the flag is cleared and could print.
    client.reset();
    quietWayland = false;
}

bool Backend::WaylandProbe::waiting() const
{
    return client->display && !client->finished && !client->failed;
}

// True only once the last round trip came back; merely accepting the connection does not count.
bool Backend::WaylandProbe::answers() const
{
    return client->finished;
}

// Call it only while waiting() is true, as it uses the display unchecked. A descriptor of -1 in
// the result makes poll() ignore the entry, so the caller should ask waiting() again.
pollfd Backend::WaylandProbe::prepare()
{
    // Comes before the flush, because done() may run here and queue the second round of requests,
    // which then goes out at once.
    wl_display_dispatch_pending(client->display);
    if (!waiting())
        return {-1, 0, 0};
    const int sent = wl_display_flush(client->display);
    if (sent < 0 && errno != EAGAIN) {
        client->failed = true;
        return {-1, 0, 0};
    }
    // On EAGAIN the rest stays buffered; POLLOUT wakes the caller when there is room, and the next
    // prepare() flushes again.
    return {wl_display_get_fd(client->display), short(sent < 0 ? POLLIN | POLLOUT : POLLIN), 0};
}

void Backend::WaylandProbe::handle(short revents)
{
    // POLLOUT alone needs nothing here, since prepare() does the sending.
    if (!(revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    // A closed or broken connection makes the read fail.
    if (wl_display_prepare_read(client->display) == 0 && wl_display_read_events(client->display) != 0)
        client->failed = true;
    else if (wl_display_dispatch_pending(client->display) < 0)
        client->failed = true;
}

// Can be called in any state. Before any output has spoken it gives a scale of 1, a real scale of
// 0 and an empty extent.
void Backend::WaylandProbe::describe(SessionOffer &offer) const
{
    offer.waylandAnswers = client->finished;
    offer.serverDecorations = client->decorationManager;
    offer.xdgDecorations = client->xdgDecorationManager;
    offer.outputScale = client->outputScale();
    offer.realScale = client->realScale();
    offer.logicalExtent = client->logicalExtent();
}
