/*
 * Wraps an xcb connection for tests: atoms, properties, focus, small windows and client messages.
 * Queries wait for their reply and give an empty result if none comes, so they can be called on a
 * broken connection; usable() tells the two cases apart. serverTime() has to read the event queue,
 * and sets aside in held what is not its own, which takeEvents() later hands out first.
 */
#include "xclient.h"

#include <QDeadlineTimer>

#include <cstring>
#include <poll.h>

XClient::XClient(const char *display)
    : x(xcb_connect(display, nullptr))
{
    // On failure xcb_connect still returns an object, never null, so the error has to be asked
    // for. The root taken is that of the server's first screen.
    if (!xcb_connection_has_error(x))
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
}

XClient::~XClient()
{
    xcb_disconnect(x);
}

bool XClient::usable() const
{
    return !xcb_connection_has_error(x);
}

xcb_atom_t XClient::atom(const char *name) const
{
    // The 0 has the server create an atom it does not know yet, so XCB_ATOM_NONE means that no
    // reply came, not that the name is new.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

bool XClient::hasProperty(xcb_window_t window, xcb_atom_t property) const
{
    // A length of 0 fetches no value: the type alone tells whether the property is there.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool found = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

xcb_window_t XClient::windowProperty(xcb_window_t window, xcb_atom_t property) const
{
    const QList<std::uint32_t> value = values32(window, property, XCB_ATOM_WINDOW, 1);
    return value.isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : value.first();
}

QList<std::uint32_t> XClient::values32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int count) const
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, std::uint32_t(count)), nullptr);
    QList<std::uint32_t> values;
    // The length must be exact: a property with fewer than count values gives an empty list, never
    // a partial one, so callers may index up to count. From a longer one only the first count
    // values are asked for.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4 * count) {
        const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        values = QList<std::uint32_t>(v, v + count);
    }
    std::free(reply);
    return values;
}

bool XClient::urgencyHint(xcb_window_t window) const
{
    // The flags come first in WM_HINTS.
    const QList<std::uint32_t> flags = values32(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 1);
    // Bit 8 is 256: flags of 257 carry the hint, flags of 3 do not.
    return !flags.isEmpty() && (flags.first() & (1 << 8));
}

bool XClient::hasInputFocus(xcb_window_t window) const
{
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    xcb_window_t at = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(focus);
    // The focus is often on a child of the window asked about, so the walk goes up through the
    // parents until it meets that window or the root. A window destroyed on the way gives no tree,
    // which ends the walk with false.
    while (at != XCB_WINDOW_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && at != root) {
        if (at == window)
            return true;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x, xcb_query_tree(x, at), nullptr);
        at = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        std::free(tree);
    }
    return false;
}

xcb_window_t XClient::createWindow(std::uint16_t windowClass, std::uint32_t eventMask)
{
    const xcb_window_t window = xcb_generate_id(x);
    // Input-only windows off the screen: never seen, never in the way.
    const std::int16_t at = windowClass == XCB_WINDOW_CLASS_INPUT_ONLY ? -1 : 0;
    // Created but not mapped. With no event mask the value list is left out altogether.
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, root, at, at, 1, 1, 0, windowClass, XCB_COPY_FROM_PARENT,
                      eventMask ? XCB_CW_EVENT_MASK : 0, eventMask ? &eventMask : nullptr);
    return window;
}

void XClient::sendMessage(xcb_window_t to, std::uint32_t eventMask, const xcb_client_message_event_t &message)
{
    xcb_send_event(x, 0, to, eventMask, reinterpret_cast<const char *>(&message));
    xcb_flush(x);
}

bool XClient::roundTrip()
{
    // The server handles a connection's requests in order, so this reply shows that it has taken
    // those sent before. The focus itself is not used.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    return usable();
}

xcb_timestamp_t XClient::serverTime()
{
    if (!usable())
        return XCB_CURRENT_TIME;
    if (clock == XCB_WINDOW_NONE)
        clock = createWindow(XCB_WINDOW_CLASS_INPUT_ONLY, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Appending nothing changes no data, yet the server still reports a property change, and that
    // event carries its current time.
    xcb_change_property(x, XCB_PROP_MODE_APPEND, clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(x);
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // Events xcb has already read would not wake poll(), so its queue is emptied before each
        // wait.
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            // The mask removes the bit that marks events sent by another client.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == clock) {
                const xcb_timestamp_t time = change->time;
                std::free(event);
                return time;
            }
            // Not ours to drop: kept in order of arrival for takeEvents().
            held.emplace_back(event);
        }
        pollfd socket = {xcb_get_file_descriptor(x), POLLIN, 0};
        if (!usable() || poll(&socket, 1, int(qMax<qint64>(1, deadline.remainingTime()))) < 0)
            break;
    }
    return XCB_CURRENT_TIME; // the window manager may then refuse
}

void XClient::takeEvents(const std::function<void(const xcb_generic_event_t &)> &take)
{
    // Held events arrived before those still in xcb's queue, so they go first. Each is popped
    // before take runs, so take may itself cause more to be held.
    while (!held.empty()) {
        const Event event = std::move(held.front());
        held.pop_front();
        take(*event);
    }
    while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
        const Event owned(event);
        take(*owned);
    }
}
