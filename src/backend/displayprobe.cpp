#include "displayprobe.h"
#include "windowchoice.h"

#include <QElapsedTimer>
#include <QList>
#include <QPoint>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <xdg-output-unstable-v1-client.h>

namespace {

// A healthy local server answers within milliseconds; these leave room for
// a machine under load. The X server's answer only decides between two
// working window systems, while without it the start rests on the compositor.
constexpr qint64 xDeadlineMs = Backend::xAnswerMs;
constexpr qint64 waylandAloneDeadlineMs = 3000;
// A compositor that starts its X server with the first X client publishes
// Xft.dpi about a second after that: the choice waits for it, where it
// rests on it, for as long as a start resting on the compositor alone.
constexpr qint64 xftDpiDeadlineMs = 3000;
// Only an X server that has just started may still get Xft.dpi; one that
// has run for longer without it will not.
constexpr qint64 xServerYoungMs = 10000;

qint64 remaining(const QElapsedTimer &clock, qint64 deadline)
{
    return qMax<qint64>(0, deadline - clock.elapsed());
}

// --- X server -------------------------------------------------------------

// The X client library waits for the server's reply to its connection setup
// without a bound, and would hold the thread that asked for good. So a child
// process asks; it reports "<dpi> <width> <height> <age>\n" on a pipe
// (Xft.dpi, 0 when unset, the screen's size, and where Xft.dpi was unset how
// long the server has run, -1 when not known), then, where Xft.dpi was
// unset, "<dpi>\n" once the server publishes it. It is killed by its pid
// once it is no longer listened to. Nothing it does can touch the program's
// own state.

// Xft.dpi in RESOURCE_MANAGER's text, or 0 when unset or beyond reason.
int xftDpiIn(const QByteArray &resources)
{
    for (const QByteArray &line : resources.split('\n')) {
        if (line.startsWith("Xft.dpi:")) {
            const double dpi = line.mid(8).trimmed().toDouble();
            return dpi >= 1 && dpi <= 2000 ? qRound(dpi) : 0;
        }
    }
    return 0;
}

int xftDpi(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER,
                                                              XCB_ATOM_STRING, 0, 1 << 20);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    const QByteArray resources(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
    std::free(reply);
    return xftDpiIn(resources);
}

// What /proc/PID/NAME holds, up to 4 KiB.
QByteArray procFile(pid_t pid, const char *name)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(pid), name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// When the process started, in clock ticks since boot, or -1.
qint64 startTicks(pid_t pid)
{
    // "pid (name) state ppid ...": the start time is the 20th field after
    // the name, which may hold anything but a last ')'.
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype name = stat.lastIndexOf(')');
    const QList<QByteArray> fields = name < 0 ? QList<QByteArray>() : stat.mid(name + 2).split(' ');
    bool ok = false;
    const qint64 ticks = fields.size() > 19 ? fields[19].toLongLong(&ok) : -1;
    return ok && ticks >= 0 ? ticks : -1;
}

// How long the X server on `connection` has run, in ms, or -1 where that
// cannot be told. The peer of a local connection is the process that
// listens: the X server itself, or the compositor that started XWayland
// as its child; of those, the youngest named as an X server counts.
qint64 xServerAgeMs(xcb_connection_t *connection)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(connection), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0)
        return -1;
    QList<pid_t> candidates = {peer.pid};
    char tasks[64];
    std::snprintf(tasks, sizeof tasks, "/proc/%d/task", int(peer.pid));
    if (DIR *dir = opendir(tasks)) {
        while (dirent *task = readdir(dir)) {
            if (task->d_name[0] == '.' || candidates.size() > 256)
                continue;
            const QByteArray children = procFile(peer.pid,
                                                 ("task/" + QByteArray(task->d_name) + "/children").constData());
            for (const QByteArray &child : children.split(' ')) {
                if (child.toInt() > 0)
                    candidates << pid_t(child.toInt());
            }
        }
        closedir(dir);
    }
    qint64 started = -1;
    for (const pid_t pid : candidates) {
        const qint64 ticks = startTicks(pid);
        if (ticks >= 0 && procFile(pid, "comm").startsWith('X') && ticks > started)
            started = ticks;
    }
    timespec now = {};
    const long hertz = sysconf(_SC_CLK_TCK);
    if (started < 0 || hertz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    return qMax<qint64>(0, qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - started * 1000 / hertz);
}

bool report(int out, const char *format, ...)
{
    char line[64];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return length > 0 && write(out, line, size_t(length)) == length;
}

[[noreturn]] void answerForX(const QByteArray &display, int out)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0)
        _exit(0);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        report(out, "0 0 0 -1\n");
        _exit(0);
    }
    const xcb_window_t root = screens.data->root;
    // Listening before the first look, a value published meanwhile is not
    // missed.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    int dpi = xftDpi(connection, root);
    const qint64 age = dpi == 0 ? xServerAgeMs(connection) : -1;
    if (!report(out, "%d %d %d %lld\n", dpi, int(screens.data->width_in_pixels), int(screens.data->height_in_pixels),
                static_cast<long long>(age)))
        _exit(1);
    while (dpi == 0) {
        xcb_generic_event_t *event = xcb_wait_for_event(connection);
        if (!event)
            break; // the server went
        const bool resources = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == XCB_ATOM_RESOURCE_MANAGER;
        std::free(event);
        if (resources && (dpi = xftDpi(connection, root)) > 0 && !report(out, "%d\n", dpi))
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
        const pid_t parent = getpid();
        child = fork();
        if (child == 0) {
            // It may listen for Xft.dpi until killed: it must not outlive a
            // program that could not kill it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(0);
            close(ends[0]);
            answerForX(display, ends[1]);
        }
        close(ends[1]);
        if (child < 0) {
            close(ends[0]);
            return;
        }
        input = ends[0];
        asked = true;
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
            takeLines();
            return;
        }
        if (n < 0 && errno == EINTR)
            return;
        close(input);
        input = -1;
        waitpid(child, nullptr, 0);
    }

    bool wasAsked() const { return asked; }
    bool answers() const { return answered; }
    int xftDpi() const { return dpi; }
    QSize screen() const { return screenSize; }
    // Still listening for Xft.dpi, which it did not find at first, on a
    // server that has just started (or whose age is not known).
    bool mayPublishXftDpi() const { return answered && dpi == 0 && input >= 0 && ageMs < xServerYoungMs; }

private:
    void takeLines()
    {
        for (qsizetype end; (end = received.indexOf('\n')) >= 0; received.remove(0, end + 1)) {
            const QList<QByteArray> words = received.left(end).split(' ');
            const int value = words.constFirst().toInt();
            if (value < 0 || value > 2000)
                continue;
            if (!answered && words.size() == 4) {
                answered = true;
                dpi = value;
                ageMs = words[3].toLongLong();
                const QSize size(words[1].toInt(), words[2].toInt());
                if (size.width() > 0 && size.width() <= 65535 && size.height() > 0 && size.height() <= 65535)
                    screenSize = size;
            } else if (answered && words.size() == 1 && dpi == 0) {
                dpi = value; // published after the first look
            }
        }
        if (received.size() > 256)
            received.clear(); // not what the child writes
    }

    pid_t child = -1;
    bool asked = false;
    int input = -1;
    QByteArray received;
    bool answered = false;
    int dpi = 0;
    qint64 ageMs = -1; // the server's, when it had no Xft.dpi
    QSize screenSize;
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
// scale, current mode and logical size: two round trips, read without
// blocking. What the compositor says is bounded before it counts.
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

    WaylandProbe(const WaylandProbe &) = delete;
    WaylandProbe &operator=(const WaylandProbe &) = delete;

    bool waiting() const { return display && !finished && !failed; }
    bool answers() const { return finished; }
    bool decorations() const { return decorationManager; }
    bool xdgDecorations() const { return xdgDecorationManager; }
    int outputScale() const
    {
        int largest = 1;
        for (const Output &output : outputs)
            largest = qMax(largest, output.scale);
        return largest;
    }
    // Pixels over logical size, for the output that has the most.
    double realScale() const
    {
        double largest = 0;
        for (const Output &output : outputs) {
            const bool turned = output.transform % 2 == 1; // 90 or 270 degrees, flipped or not
            const int pixels = turned ? output.mode.height() : output.mode.width();
            if (pixels > 0 && output.size.width() > 0)
                largest = qMax(largest, qBound(0.25, double(pixels) / output.size.width(), 16.0));
        }
        return largest;
    }
    // Empty unless every output told its logical place and size.
    QSize logicalExtent() const
    {
        QSize extent;
        for (const Output &output : outputs) {
            if (output.size.isEmpty())
                return {};
            extent = extent.expandedTo(
                QSize(output.position.x() + output.size.width(), output.position.y() + output.size.height()));
        }
        return extent;
    }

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
    static bool plausible(int32_t length) { return length > 0 && length <= 1 << 16; }
    static bool plausiblePlace(int32_t at) { return at >= -(1 << 16) && at <= 1 << 16; }

    Output *find(wl_output *output)
    {
        for (Output &known : outputs) {
            if (known.output == output)
                return &known;
        }
        return nullptr;
    }

    Output *find(zxdg_output_v1 *logical)
    {
        for (Output &known : outputs) {
            if (known.logical == logical)
                return &known;
        }
        return nullptr;
    }

    void sync()
    {
        callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &callbackListener, this);
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        auto *probe = static_cast<WaylandProbe *>(data);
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

    static void globalRemove(void *, wl_registry *, uint32_t) {}

    static void done(void *data, wl_callback *callback, uint32_t)
    {
        auto *probe = static_cast<WaylandProbe *>(data);
        wl_callback_destroy(callback);
        probe->callback = nullptr;
        // The first round trip listed the globals and bound the outputs; the
        // second brought what the outputs say about themselves.
        if (++probe->roundTrips == 1 && !probe->outputs.isEmpty()) {
            if (probe->outputManager) {
                for (Output &output : probe->outputs) {
                    output.logical = zxdg_output_manager_v1_get_xdg_output(probe->outputManager, output.output);
                    zxdg_output_v1_add_listener(output.logical, &logicalListener, probe);
                }
            }
            probe->sync();
        } else {
            probe->finished = true;
        }
    }

    static void outputGeometry(void *data, wl_output *output, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                               const char *, int32_t transform)
    {
        Output *known = static_cast<WaylandProbe *>(data)->find(output);
        if (known && transform >= 0 && transform <= 7)
            known->transform = transform;
    }
    static void outputMode(void *data, wl_output *output, uint32_t flags, int32_t width, int32_t height, int32_t)
    {
        Output *known = static_cast<WaylandProbe *>(data)->find(output);
        if (known && (flags & WL_OUTPUT_MODE_CURRENT) && plausible(width) && plausible(height))
            known->mode = QSize(width, height);
    }
    static void outputDone(void *, wl_output *) {}
    static void outputScale(void *data, wl_output *output, int32_t factor)
    {
        Output *known = static_cast<WaylandProbe *>(data)->find(output);
        if (known && factor >= 1 && factor <= 16)
            known->scale = factor;
    }

    static void logicalPosition(void *data, zxdg_output_v1 *logical, int32_t x, int32_t y)
    {
        Output *known = static_cast<WaylandProbe *>(data)->find(logical);
        if (known && plausiblePlace(x) && plausiblePlace(y))
            known->position = QPoint(qMax(0, x), qMax(0, y));
    }
    static void logicalSize(void *data, zxdg_output_v1 *logical, int32_t width, int32_t height)
    {
        Output *known = static_cast<WaylandProbe *>(data)->find(logical);
        if (known && plausible(width) && plausible(height))
            known->size = QSize(width, height);
    }
    static void logicalDone(void *, zxdg_output_v1 *) {}
    static void logicalText(void *, zxdg_output_v1 *, const char *) {}

    static constexpr wl_registry_listener registryListener = {global, globalRemove};
    static constexpr wl_callback_listener callbackListener = {done};
    static constexpr wl_output_listener outputListener = {outputGeometry, outputMode, outputDone,
                                                          outputScale,    nullptr,    nullptr};
    static constexpr zxdg_output_v1_listener logicalListener = {logicalPosition, logicalSize, logicalDone, logicalText,
                                                                logicalText};

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_callback *callback = nullptr;
    zxdg_output_manager_v1 *outputManager = nullptr;
    QList<Output> outputs;
    int roundTrips = 0;
    bool finished = false;
    bool failed = false;
    bool decorationManager = false;
    bool xdgDecorationManager = false;
};

Backend::SessionOffer offerOf(const XServerProbe &x, const WaylandProbe &wayland)
{
    Backend::SessionOffer offer;
    offer.xAsked = x.wasAsked();
    offer.xAnswers = x.answers();
    offer.xftDpi = x.xftDpi();
    offer.xftDpiMayFollow = x.mayPublishXftDpi();
    offer.xScreen = x.screen();
    offer.waylandAnswers = wayland.answers();
    offer.serverDecorations = wayland.decorations();
    offer.xdgDecorations = wayland.xdgDecorations();
    offer.outputScale = wayland.outputScale();
    offer.realScale = wayland.realScale();
    offer.logicalExtent = wayland.logicalExtent();
    return offer;
}

} // namespace

Backend::SessionOffer Backend::probeSession(const QByteArray &xDisplay, const QByteArray &waylandDisplay)
{
    QElapsedTimer clock;
    clock.start();
    wl_log_set_handler_client(waylandLog);
    quietWayland = true;

    XServerProbe x(xDisplay);
    WaylandProbe wayland(waylandDisplay);
    qint64 dpiWaitFrom = -1;
    for (;;) {
        // The compositor gets the X server's second while that one may
        // still answer, and all of its own time once it cannot.
        const qint64 now = clock.elapsed();
        const bool xPending = !x.answers() && x.fd() >= 0 && now < xDeadlineMs;
        const bool xMayServe = xPending || x.answers();
        const qint64 waylandDeadline = xMayServe ? xDeadlineMs : waylandAloneDeadlineMs;
        const bool waylandPending = wayland.waiting() && now < waylandDeadline;
        // Once both have answered, the choice may wait on Xft.dpi.
        const bool dpiPending = x.mayPublishXftDpi() && wayland.answers() && now < xftDpiDeadlineMs
            && Backend::compareWindowSystems(offerOf(x, wayland)) == Backend::WindowChoice::AwaitXftDpi;
        if (!xPending && !waylandPending && !dpiPending)
            break;
        if (dpiPending && dpiWaitFrom < 0)
            dpiWaitFrom = now;

        pollfd fds[2] = {{-1, 0, 0}, {-1, 0, 0}};
        qint64 timeout = waylandAloneDeadlineMs;
        if (xPending || dpiPending || (x.mayPublishXftDpi() && waylandPending)) {
            fds[0] = {x.fd(), POLLIN, 0};
            timeout = remaining(clock, xPending ? xDeadlineMs : xftDpiDeadlineMs);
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

    SessionOffer offer = offerOf(x, wayland);
    offer.xftDpiMayFollow = false; // no longer listened for
    offer.xftDpiWaitMs = dpiWaitFrom < 0 ? 0 : int(clock.elapsed() - dpiWaitFrom);
    return offer;
}
