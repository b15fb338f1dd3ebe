#include "xprobe.h"

#include "xserverage.h"

#include <QList>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

// The child reports "<dpi> <width> <height> <age>\n" on the pipe (Xft.dpi,
// 0 when unset, the screen's size, and where Xft.dpi was unset how long the
// server has run, -1 when not known), then, where Xft.dpi was unset,
// "<dpi>\n" once the server publishes it. It is killed by its pid once it
// is no longer listened to. Nothing it does can touch the program's own
// state.

namespace {

// Only an X server that has just started may still get Xft.dpi; one that
// has run for longer without it will not.
constexpr qint64 xServerYoungMs = 10000;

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

bool report(int out, const char *format, ...)
{
    char line[64];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return length > 0 && write(out, line, size_t(length)) == length;
}

// Reports Xft.dpi as the server publishes it, until the server goes.
void listenForXftDpi(xcb_connection_t *connection, xcb_window_t root, int out)
{
    for (int dpi = 0; dpi == 0;) {
        xcb_generic_event_t *event = xcb_wait_for_event(connection);
        if (!event)
            return; // the server went
        const bool resources = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == XCB_ATOM_RESOURCE_MANAGER;
        std::free(event);
        if (resources && (dpi = xftDpi(connection, root)) > 0 && !report(out, "%d\n", dpi))
            _exit(1);
    }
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
    const int dpi = xftDpi(connection, root);
    const qint64 age = dpi == 0 ? Backend::xServerAgeMs(xcb_get_file_descriptor(connection)) : -1;
    if (!report(out, "%d %d %d %lld\n", dpi, int(screens.data->width_in_pixels), int(screens.data->height_in_pixels),
                static_cast<long long>(age)))
        _exit(1);
    if (dpi == 0)
        listenForXftDpi(connection, root, out);
    _exit(0); // no atexit handlers, no stdio flush: those belong to the parent
}

} // namespace

Backend::XProbe::XProbe(const QByteArray &display)
{
    int ends[2];
    if (display.isEmpty() || pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t parent = getpid();
    child = fork();
    if (child == 0) {
        // It may listen for Xft.dpi until killed: it must not outlive a
        // program (or the thread that asked) that could not kill it.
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

Backend::XProbe::~XProbe()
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

void Backend::XProbe::read()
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

void Backend::XProbe::readWithin(int ms)
{
    pollfd ready = {input, POLLIN, 0};
    if (input >= 0 && poll(&ready, 1, ms) > 0)
        read();
}

bool Backend::XProbe::mayPublishXftDpi() const
{
    return answered && dpi == 0 && input >= 0 && ageMs < xServerYoungMs;
}

void Backend::XProbe::describe(SessionOffer &offer) const
{
    offer.xAsked = asked;
    offer.xAnswers = answered;
    offer.xftDpi = dpi;
    offer.xftDpiMayFollow = mayPublishXftDpi();
    offer.xScreen = screenSize;
}

void Backend::XProbe::takeLines()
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
