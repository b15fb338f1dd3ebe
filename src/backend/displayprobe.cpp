#include "displayprobe.h"

#include "waylandprobe.h"
#include "xprobe.h"

#include <QElapsedTimer>

#include <cerrno>
#include <poll.h>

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

qint64 remaining(const QElapsedTimer &clock, qint64 deadline)
{
    return qMax<qint64>(0, deadline - clock.elapsed());
}

Backend::SessionOffer offerOf(const Backend::XProbe &x, const Backend::WaylandProbe &wayland)
{
    Backend::SessionOffer offer;
    x.describe(offer);
    wayland.describe(offer);
    return offer;
}

// What is still waited for at `now`, in ms since the probe began.
struct Pending
{
    bool x = false;       // the X server's answer
    bool wayland = false; // the compositor's
    bool xftDpi = false;  // the X server's Xft.dpi, which the choice rests on
    qint64 waylandDeadline = 0;

    Pending(const Backend::XProbe &xServer, const Backend::WaylandProbe &compositor, qint64 now,
            Backend::AwaitsXftDpi awaitsXftDpi)
    {
        x = !xServer.answers() && xServer.fd() >= 0 && now < xDeadlineMs;
        // The compositor gets the X server's second while that one may
        // still answer, and all of its own time once it cannot.
        waylandDeadline = x || xServer.answers() ? xDeadlineMs : waylandAloneDeadlineMs;
        wayland = compositor.waiting() && now < waylandDeadline;
        // Once both have answered, the choice may wait on Xft.dpi.
        xftDpi = xServer.mayPublishXftDpi() && compositor.answers() && now < xftDpiDeadlineMs
            && awaitsXftDpi(offerOf(xServer, compositor));
    }

    bool any() const { return x || wayland || xftDpi; }
};

} // namespace

Backend::SessionOffer Backend::probeSession(const QByteArray &xDisplay, const QByteArray &waylandDisplay,
                                            AwaitsXftDpi awaitsXftDpi)
{
    QElapsedTimer clock;
    clock.start();
    XProbe x(xDisplay);
    WaylandProbe wayland(waylandDisplay);
    qint64 dpiWaitFrom = -1;
    for (;;) {
        const qint64 now = clock.elapsed();
        const Pending pending(x, wayland, now, awaitsXftDpi);
        if (!pending.any())
            break;
        if (pending.xftDpi && dpiWaitFrom < 0)
            dpiWaitFrom = now;

        pollfd fds[2] = {{-1, 0, 0}, {-1, 0, 0}};
        qint64 timeout = waylandAloneDeadlineMs;
        if (pending.x || pending.xftDpi || (x.mayPublishXftDpi() && pending.wayland)) {
            fds[0] = {x.fd(), POLLIN, 0};
            timeout = remaining(clock, pending.x ? xDeadlineMs : xftDpiDeadlineMs);
        }
        if (pending.wayland) {
            fds[1] = wayland.prepare();
            timeout = qMin(timeout, remaining(clock, pending.waylandDeadline));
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

    SessionOffer offer = offerOf(x, wayland);
    offer.xftDpiMayFollow = false; // no longer listened for
    offer.xftDpiWaitMs = dpiWaitFrom < 0 ? 0 : int(clock.elapsed() - dpiWaitFrom);
    return offer;
}
