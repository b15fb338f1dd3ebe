/*
 * Activates, closes and measures X11 windows by sending client messages and then polling
 * properties until the result shows. XFocusClient does this over a connection of its own; the free
 * functions open one for a single call, and makeActive() and frameOnScreen() turn to Qt off X11 or
 * without a window manager. Where there is no window manager, waitUntilManaging() succeeds at
 * once, while activate() and roundTripThroughWindowManager() fail.
 */
#include "windowfocus.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace {
// A window manager takes requests on the root window with these.
constexpr std::uint32_t toWindowManager = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
}

XFocusClient::XFocusClient(const char *display)
    : XClient(display)
{
    // Without a server both atoms stay XCB_ATOM_NONE; hasWindowManager() tests usable() before it
    // reads a property with them.
    if (!usable())
        return;
    activeWindow = atom("_NET_ACTIVE_WINDOW");
    supportingWm = atom("_NET_SUPPORTING_WM_CHECK");
}

bool XFocusClient::hasWindowManager() const
{
    return usable() && windowProperty(root, supportingWm) != XCB_WINDOW_NONE;
}

xcb_window_t XFocusClient::active() const
{
    return windowProperty(root, activeWindow);
}

QList<std::uint32_t> XFocusClient::frameExtents(xcb_window_t window) const
{
    return values32(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
}

xcb_client_message_event_t XFocusClient::clientMessage(xcb_window_t window, xcb_atom_t type)
{
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    return message;
}

void XFocusClient::askWindowManager(const xcb_client_message_event_t &request)
{
    sendMessage(root, toWindowManager, request);
}

bool XFocusClient::waitUntilManaging(int timeoutMs)
{
    if (!hasWindowManager())
        return true; // nobody to wait for
    const xcb_atom_t wmState = atom("WM_STATE");
    const xcb_window_t probe = createWindow(XCB_WINDOW_CLASS_INPUT_OUTPUT);
    QDeadlineTimer deadline(timeoutMs);
    bool managed = false;
    do {
        // Mapping a window that is already mapped does nothing, so it is unmapped first. Each
        // pass, a second long at most, thus makes a new map request in case the last one was
        // dropped.
        xcb_unmap_window(x, probe);
        xcb_map_window(x, probe);
        xcb_flush(x);
        managed = QTest::qWaitFor([&] { return hasProperty(probe, wmState); },
                                  int(qMin<qint64>(1000, deadline.remainingTime())));
    } while (!managed && !deadline.hasExpired() && usable());
    xcb_destroy_window(x, probe);
    // The destroy request has reached the server before the caller goes on to map windows of its
    // own.
    roundTrip();
    return managed;
}

bool XFocusClient::activate(xcb_window_t window, int timeoutMs)
{
    if (!hasWindowManager())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    do {
        xcb_client_message_event_t request = clientMessage(window, activeWindow);
        request.data.data32[0] = 2; // from a pager: the user's own choice
        // Taken anew for each request, since a window manager may refuse one whose time is older
        // than the user's last action.
        request.data.data32[1] = serverTime();
        askWindowManager(request);
        // Reported active, and holding the keyboard: a window that takes
        // the focus itself (WM_TAKE_FOCUS) may do so a little later.
        const auto granted = [&] { return active() == window && hasInputFocus(window); };
        // A request gets up to 500 ms before it is made again, so a bound of 20000 ms leaves room
        // for about 40 of them.
        if (QTest::qWaitFor(granted, int(qMin<qint64>(500, deadline.remainingTime()))))
            return true;
    } while (!deadline.hasExpired() && usable());
    return false;
}

bool XFocusClient::close(xcb_window_t window)
{
    if (!usable())
        return false;
    xcb_client_message_event_t request = clientMessage(window, atom("WM_PROTOCOLS"));
    request.data.data32[0] = atom("WM_DELETE_WINDOW");
    request.data.data32[1] = serverTime();
    // With an empty event mask the server hands the message to the client that created the window,
    // so the window manager has no part in it.
    sendMessage(window, XCB_EVENT_MASK_NO_EVENT, request);
    // True does not mean that the window has closed: its program may still be handling the
    // message, or may decline, so a caller has to wait for the closing itself.
    return roundTrip(); // the message has reached the server
}

bool XFocusClient::roundTripThroughWindowManager(int timeoutMs)
{
    if (!hasWindowManager())
        return false;
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const xcb_window_t probe = createWindow(XCB_WINDOW_CLASS_INPUT_OUTPUT);
    // The probe is never mapped, so the extents can only come as the answer to this question.
    askWindowManager(clientMessage(probe, atom("_NET_REQUEST_FRAME_EXTENTS")));
    // A lost connection ends the wait at once instead of using up the bound, and the second
    // usable() then makes the result false.
    const bool answered = QTest::qWaitFor([&] { return !usable() || hasProperty(probe, extents); }, timeoutMs)
        && usable();
    xcb_destroy_window(x, probe);
    xcb_flush(x);
    return answered;
}

bool activateX11Window(WId window, int timeoutMs)
{
    XFocusClient client;
    return client.activate(xcb_window_t(window), timeoutMs);
}

bool closeX11Window(WId window)
{
    XFocusClient client;
    return client.close(xcb_window_t(window));
}

bool roundTripThroughWindowManager(int timeoutMs)
{
    XFocusClient client;
    return client.roundTripThroughWindowManager(timeoutMs);
}

bool waitForWindowManager(int timeoutMs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    XFocusClient client;
    return client.waitUntilManaging(timeoutMs);
}

bool makeActive(QWidget *widget, int timeoutMs)
{
    QWidget *window = widget->window();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        XFocusClient client;
        // The request and Qt's own view of it each get the full bound, so this can take up to
        // about twice timeoutMs. Without a window manager the code goes on to Qt's way below.
        if (client.hasWindowManager())
            return client.activate(xcb_window_t(window->winId()), timeoutMs)
                && QTest::qWaitForWindowActive(window, timeoutMs);
    }
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, timeoutMs);
}

QRect frameOnScreen(QWidget *widget, int timeoutMs)
{
    QWidget *window = widget->window();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        XFocusClient client;
        if (client.hasWindowManager()) {
            QList<std::uint32_t> e;
            // The condition also assigns e, so once the wait succeeds it holds the four extents.
            if (!QTest::qWaitFor([&] { return !(e = client.frameExtents(xcb_window_t(window->winId()))).isEmpty(); },
                                 timeoutMs))
                return {};
            // The extents come as left, right, top, bottom, but adjusted() takes left, top, right,
            // bottom. With extents 1, 1, 20, 5 a client area of 200 x 150 at (100, 100) gives a
            // frame of 202 x 175 at (99, 80).
            return window->geometry().adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        }
    }
    return window->frameGeometry();
}
