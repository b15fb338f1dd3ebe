#pragma once

// Giving a window the focus on a real X server the way a pager or task bar
// does: an _NET_ACTIVE_WINDOW request with a current timestamp, asked again
// until the window manager reports the window active. Window managers under
// load, or with focus-stealing prevention, need not give the focus to a
// newly mapped window; a request from a pager they do grant.

#include "xcbatom.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QList>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <poll.h>

class XFocusClient
{
public:
    // On the X server of DISPLAY, or of `display` (":N").
    explicit XFocusClient(const char *display = nullptr)
        : x(xcb_connect(display, nullptr))
    {
        if (xcb_connection_has_error(x))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        activeWindow = atom("_NET_ACTIVE_WINDOW");
        supportingWm = atom("_NET_SUPPORTING_WM_CHECK");
        // An unmapped window of our own, only for reading the server's time.
        clock = xcb_generate_id(x);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x, XCB_COPY_FROM_PARENT, clock, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(x);
    }

    ~XFocusClient() { xcb_disconnect(x); }

    XFocusClient(const XFocusClient &) = delete;
    XFocusClient &operator=(const XFocusClient &) = delete;

    bool usable() const { return !xcb_connection_has_error(x); }

    bool hasWindowManager() { return usable() && windowProperty(root, supportingWm) != XCB_WINDOW_NONE; }

    // The window the window manager reports active, or 0.
    xcb_window_t active() { return windowProperty(root, activeWindow); }

    // The window manager's _NET_FRAME_EXTENTS of `window` (left, right,
    // top, bottom), or nothing while it has not set them.
    QList<std::uint32_t> frameExtents(xcb_window_t window)
    {
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(x, xcb_get_property(x, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        QList<std::uint32_t> values;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
            values = {v[0], v[1], v[2], v[3]};
        }
        std::free(reply);
        return values;
    }

    // Maps a window of our own until the window manager manages it (sets
    // its WM_STATE), then destroys it. A window manager that announced itself
    // may still be starting: openbox then drops a window's map request, and
    // the window is never shown.
    bool waitUntilManaging(int timeoutMs)
    {
        if (!hasWindowManager())
            return true; // nobody to wait for
        const xcb_atom_t wmState = atom("WM_STATE");
        const xcb_window_t probe = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        QDeadlineTimer deadline(timeoutMs);
        bool managed = false;
        do {
            xcb_unmap_window(x, probe);
            xcb_map_window(x, probe);
            xcb_flush(x);
            managed = QTest::qWaitFor([&] { return hasProperty(probe, wmState); },
                                      int(qMin<qint64>(1000, deadline.remainingTime())));
        } while (!managed && !deadline.hasExpired() && usable());
        xcb_destroy_window(x, probe);
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        return managed;
    }

    // Asks until the window manager reports `window` active, within the
    // bound; each request carries the server's time of that moment.
    bool activate(xcb_window_t window, int timeoutMs)
    {
        if (!hasWindowManager())
            return false;
        QDeadlineTimer deadline(timeoutMs);
        do {
            const xcb_timestamp_t now = serverTime();
            xcb_client_message_event_t message = {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = activeWindow;
            message.data.data32[0] = 2; // from a pager: the user's own choice
            message.data.data32[1] = now;
            xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&message));
            xcb_flush(x);
            // Reported active, and holding the keyboard: a window that takes
            // the focus itself (WM_TAKE_FOCUS) may do so a little later.
            const auto granted = [&] { return active() == window && hasInputFocus(window); };
            if (QTest::qWaitFor(granted, int(qMin<qint64>(500, deadline.remainingTime()))))
                return true;
        } while (!deadline.hasExpired() && usable());
        return false;
    }

    // Asks `window` to close with the WM_DELETE_WINDOW message that a
    // window manager sends it when the user closes it. Sent by us, not
    // asked of the window manager: under load openbox 3.6 sometimes acts on
    // neither its Alt+F4 binding nor a _NET_CLOSE_WINDOW request for a
    // window it has just activated (its debug log shows no close at all).
    bool close(xcb_window_t window)
    {
        if (!usable())
            return false;
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = serverTime();
        xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        // A round trip: the message has reached the server.
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        return usable();
    }

    // A round trip through the window manager: it is asked for the frame
    // extents of a window of ours that it does not manage, and they come
    // back once it has handled everything that reached it before the
    // question (input events through XTEST, property changes of other
    // windows), and has sent what it did about them. False on no answer
    // within the bound, which only catches a hang.
    bool roundTripThroughWindowManager(int timeoutMs = 30000)
    {
        if (!hasWindowManager())
            return false;
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        const xcb_window_t probe = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = probe;
        message.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(x);
        const bool answered = QTest::qWaitFor([&] { return !usable() || hasProperty(probe, extents); }, timeoutMs)
            && usable();
        xcb_destroy_window(x, probe);
        xcb_flush(x);
        return answered;
    }

    // A zero-length append to a property of our own window: the server
    // stamps the PropertyNotify it sends back with its current time.
    xcb_timestamp_t serverTime()
    {
        xcb_change_property(x, XCB_PROP_MODE_APPEND, clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(x);
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
                xcb_timestamp_t time = XCB_CURRENT_TIME;
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                    time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
                std::free(event);
                if (time != XCB_CURRENT_TIME)
                    return time;
            }
            pollfd socket = {xcb_get_file_descriptor(x), POLLIN, 0};
            if (!usable() || poll(&socket, 1, int(qMax<qint64>(1, deadline.remainingTime()))) < 0)
                break;
        }
        return XCB_CURRENT_TIME; // the window manager may then refuse
    }

private:
    xcb_atom_t atom(const char *name) { return internAtom(x, name); }

    // Whether the keyboard focus is on `window` or inside it.
    bool hasInputFocus(xcb_window_t window)
    {
        xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
        xcb_window_t at = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(focus);
        while (at != XCB_WINDOW_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && at != root) {
            if (at == window)
                return true;
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x, xcb_query_tree(x, at), nullptr);
            at = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
            std::free(tree);
        }
        return false;
    }

    bool hasProperty(xcb_window_t window, xcb_atom_t property)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
        const bool found = reply && reply->type != XCB_ATOM_NONE;
        std::free(reply);
        return found;
    }

    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property)
    {
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t value = XCB_WINDOW_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
        std::free(reply);
        return value;
    }

    xcb_connection_t *x;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t clock = XCB_WINDOW_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t supportingWm = XCB_ATOM_NONE;
};

// Makes the top-level window `window` (of any process) the active one on the
// X server of DISPLAY, as a pager asks for it. False when there is no window
// manager to ask or it did not grant the request within the bound.
inline bool activateX11Window(WId window, int timeoutMs = 20000)
{
    XFocusClient client;
    return client.activate(xcb_window_t(window), timeoutMs);
}

// Closes the top-level window `window` (of any process) on the X server of
// DISPLAY as a window manager does when the user closes it. False when the
// server cannot be reached.
inline bool closeX11Window(WId window)
{
    XFocusClient client;
    return client.close(xcb_window_t(window));
}

// A round trip through the window manager of DISPLAY (above); false without
// one or on no answer.
inline bool roundTripThroughWindowManager(int timeoutMs = 30000)
{
    XFocusClient client;
    return client.roundTripThroughWindowManager(timeoutMs);
}

// Does `act` (a drag, a click through XTEST) until `done` says it took
// effect once the window manager has handled it, at most `tries` times: an
// action is repeated only once it is seen to have been dropped, never while
// the window manager may still be at it.
template<typename Act, typename Done>
bool actUntilWindowManagerDid(Act act, Done done, int tries = 5)
{
    for (int i = 0; i < tries; ++i) {
        if (i > 0)
            qInfo("dropped by the window manager; made again (%d)", i + 1);
        act();
        if (!roundTripThroughWindowManager())
            return false;
        if (done())
            return true;
    }
    return false;
}

// Waits until the X server's window manager, if any, manages new windows;
// true at once off X11 or without a window manager. For a test's start.
inline bool waitForWindowManager(int timeoutMs = 20000)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    XFocusClient client;
    return client.waitUntilManaging(timeoutMs);
}

// Makes one of this program's windows the active one, wherever the test runs:
// through the window manager on X11 and until Qt sees it active too; by Qt
// itself where no window manager decides (offscreen, a bare X server).
inline bool makeActive(QWidget *widget, int timeoutMs = 20000)
{
    QWidget *window = widget->window();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        XFocusClient client;
        if (client.hasWindowManager())
            return client.activate(xcb_window_t(window->winId()), timeoutMs)
                && QTest::qWaitForWindowActive(window, timeoutMs);
    }
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, timeoutMs);
}

// The window's frame as the window manager drew it: on X11 with a window
// manager its client area grown by the _NET_FRAME_EXTENTS it published (Qt's
// own idea of the frame, read while the window manager is still reparenting,
// can stay wrong), elsewhere Qt's frame geometry. Empty when the window
// manager published none within the bound.
inline QRect frameOnScreen(QWidget *widget, int timeoutMs = 20000)
{
    QWidget *window = widget->window();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        XFocusClient client;
        if (client.hasWindowManager()) {
            QList<std::uint32_t> e;
            if (!QTest::qWaitFor([&] { return !(e = client.frameExtents(xcb_window_t(window->winId()))).isEmpty(); },
                                 timeoutMs))
                return {};
            return window->geometry().adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        }
    }
    return window->frameGeometry();
}
