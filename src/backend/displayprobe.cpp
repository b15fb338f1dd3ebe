#include "displayprobe.h"

#include <QElapsedTimer>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

namespace {

// A healthy local server answers within milliseconds; these leave room for
// a machine under load. The X server's answer only decides between two
// working window systems, while without it the start rests on the compositor.
constexpr qint64 xDeadlineMs = 1000;
constexpr qint64 waylandAloneDeadlineMs = 3000;

qint64 remaining(const QElapsedTimer &clock, qint64 deadline)
{
    return qMax<qint64>(0, deadline - clock.elapsed());
}

// --- X server -------------------------------------------------------------

// The X client library waits for the server's reply to its connection setup
// without a bound, and would hold the thread that asked for good. So a child
// process asks; it reports "<dpi>\n" on a pipe and is killed by its pid once
// the deadline has passed. Nothing it does can touch the program's own state.
int xftDpi(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return 0;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, screens.data->root,
                                                              XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    const QByteArray resources(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
    std::free(reply);
    for (const QByteArray &line : resources.split('\n')) {
        if (line.startsWith("Xft.dpi:"))
            return qRound(line.mid(8).trimmed().toDouble());
    }
    return 0;
}

[[noreturn]] void answerForX(const QByteArray &display, int out)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.constData(), &screen);
    if (xcb_connection_has_error(connection) == 0) {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%d\n", xftDpi(connection, screen));
        if (write(out, line, size_t(length)) != length)
            _exit(1);
    }
    _exit(0); // no atexit handlers, no stdio flush: those belong to the parent
}

class XServerProbe
{
public:
    explicit XServerProbe(const QByteArray &display)
    {
        int ends[2];
        if (display.isEmpty() || pipe2(ends, O_CLOEXEC) != 0)
            return;
        child = fork();
        if (child == 0) {
            close(ends[0]);
            answerForX(display, ends[1]);
        }
        close(ends[1]);
        if (child < 0) {
            close(ends[0]);
            return;
        }
        input = ends[0];
    }

    ~XServerProbe()
    {
        if (input < 0)
            return;
        // Past its deadline: ended by its pid. A killed process goes at once
        // unless the kernel holds it (a hung file system); then it is not
        // waited for.
        kill(child, SIGKILL);
        pollfd gone = {input, POLLIN, 0};
        const bool exiting = poll(&gone, 1, 200) > 0; // its end of the pipe closes as it exits
        close(input);
        waitpid(child, nullptr, exiting ? 0 : WNOHANG);
    }

    XServerProbe(const XServerProbe &) = delete;
    XServerProbe &operator=(const XServerProbe &) = delete;

    // The pipe to poll while the answer is awaited, or -1 once it is in.
    int fd() const { return input; }

    // Reads what the pipe holds; at its end the child has gone.
    void read()
    {
        char buffer[64];
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            return;
        }
        if (n < 0 && errno == EINTR)
            return;
        close(input);
        input = -1;
        waitpid(child, nullptr, 0);
        answered = received.endsWith('\n');
        if (answered)
            dpi = received.trimmed().toInt();
    }

    bool answers() const { return answered; }
    int xftDpi() const { return dpi; }

private:
    pid_t child = -1;
    int input = -1;
    QByteArray received;
    bool answered = false;
    int dpi = 0;
};

// --- Wayland compositor ---------------------------------------------------

// The Wayland client library reports a failed connection on stderr itself;
// while probing, the one line the program prints says it instead.
bool quietWayland = false;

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

// Lists the compositor's globals, binds its outputs, and waits for their
// scale: two round trips, read without blocking.
class WaylandProbe
{
public:
    explicit WaylandProbe(const QByteArray &name)
    {
        if (name.isEmpty())
            return;
        const int fd = connectWayland(name);
        if (fd < 0)
            return;
        display = wl_display_connect_to_fd(fd); // owns the socket from here on
        if (!display)
            return;
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registryListener, this);
        sync();
    }

    ~WaylandProbe()
    {
        for (wl_output *output : outputs)
            wl_output_destroy(output);
        if (callback)
            wl_callback_destroy(callback);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    WaylandProbe(const WaylandProbe &) = delete;
    WaylandProbe &operator=(const WaylandProbe &) = delete;

    bool waiting() const { return display && !finished && !failed; }
    bool answers() const { return finished; }
    bool decorations() const { return decorationManager; }
    int outputScale() const { return scale; }

    // What to poll for, after anything queued is sent.
    pollfd prepare()
    {
        wl_display_dispatch_pending(display);
        if (!waiting())
            return {-1, 0, 0};
        const int sent = wl_display_flush(display);
        if (sent < 0 && errno != EAGAIN) {
            failed = true;
            return {-1, 0, 0};
        }
        return {wl_display_get_fd(display), short(sent < 0 ? POLLIN | POLLOUT : POLLIN), 0};
    }

    // Reads and handles what arrived.
    void handle(short revents)
    {
        if (!(revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        // A closed or broken connection makes the read fail.
        if (wl_display_prepare_read(display) == 0 && wl_display_read_events(display) != 0)
            failed = true;
        else if (wl_display_dispatch_pending(display) < 0)
            failed = true;
    }

private:
    void sync()
    {
        callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &callbackListener, this);
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        auto *probe = static_cast<WaylandProbe *>(data);
        if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0
            || std::strcmp(interface, "org_kde_kwin_server_decoration_manager") == 0) {
            probe->decorationManager = true;
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            // Version 2 brings the scale; nothing later is asked for.
            auto *output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 2));
            wl_output_add_listener(output, &outputListener, probe);
            probe->outputs.append(output);
        }
    }

    static void globalRemove(void *, wl_registry *, uint32_t) {}

    static void done(void *data, wl_callback *callback, uint32_t)
    {
        auto *probe = static_cast<WaylandProbe *>(data);
        wl_callback_destroy(callback);
        probe->callback = nullptr;
        // The first round trip listed the globals and bound the outputs; the
        // second brought what the outputs say about themselves.
        if (++probe->roundTrips == 1 && !probe->outputs.isEmpty())
            probe->sync();
        else
            probe->finished = true;
    }

    static void outputGeometry(void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                               const char *, int32_t)
    {
    }
    static void outputMode(void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {}
    static void outputDone(void *, wl_output *) {}
    static void outputScale(void *data, wl_output *, int32_t factor)
    {
        auto *probe = static_cast<WaylandProbe *>(data);
        probe->scale = qMax(probe->scale, factor);
    }

    static constexpr wl_registry_listener registryListener = {global, globalRemove};
    static constexpr wl_callback_listener callbackListener = {done};
    static constexpr wl_output_listener outputListener = {outputGeometry, outputMode, outputDone,
                                                          outputScale,    nullptr,    nullptr};

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_callback *callback = nullptr;
    QList<wl_output *> outputs;
    int roundTrips = 0;
    bool finished = false;
    bool failed = false;
    bool decorationManager = false;
    int scale = 1;
};

} // namespace

Backend::SessionOffer Backend::probeSession(const QByteArray &xDisplay, const QByteArray &waylandDisplay)
{
    QElapsedTimer clock;
    clock.start();
    wl_log_set_handler_client(waylandLog);
    quietWayland = true;

    XServerProbe x(xDisplay);
    WaylandProbe wayland(waylandDisplay);
    for (;;) {
        // The compositor gets the X server's second while that one may
        // still answer, and all of its own time once it cannot.
        const bool xPending = x.fd() >= 0 && clock.elapsed() < xDeadlineMs;
        const bool xMayServe = xPending || x.answers();
        const qint64 waylandDeadline = xMayServe ? xDeadlineMs : waylandAloneDeadlineMs;
        const bool waylandPending = wayland.waiting() && clock.elapsed() < waylandDeadline;
        if (!xPending && !waylandPending)
            break;

        pollfd fds[2] = {{-1, 0, 0}, {-1, 0, 0}};
        qint64 timeout = waylandAloneDeadlineMs;
        if (xPending) {
            fds[0] = {x.fd(), POLLIN, 0};
            timeout = remaining(clock, xDeadlineMs);
        }
        if (waylandPending) {
            fds[1] = wayland.prepare();
            timeout = qMin(timeout, remaining(clock, waylandDeadline));
            if (fds[1].fd < 0)
                continue; // answered or failed while handling what was queued
        }
        if (poll(fds, 2, int(timeout)) < 0 && errno != EINTR)
            break;
        if (fds[0].fd >= 0 && fds[0].revents)
            x.read();
        if (fds[1].fd >= 0)
            wayland.handle(fds[1].revents);
    }
    quietWayland = false;

    SessionOffer offer;
    offer.xAnswers = x.answers();
    offer.xftDpi = x.xftDpi();
    offer.waylandAnswers = wayland.answers();
    offer.serverDecorations = wayland.decorations();
    offer.outputScale = wayland.outputScale();
    return offer;
}
