#include "x11window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSize>
#include <QString>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(qstrlen(name)), name),
                                                           nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// Switches the ICCCM urgency hint in the window's WM_HINTS, keeping the
// other hints Qt set there. The client owns WM_HINTS: window managers read
// the hint but leave it to the client to clear.
void setUrgencyHint(xcb_connection_t *x, xcb_window_t window, bool on)
{
    constexpr std::uint32_t urgencyHint = 1 << 8;
    constexpr int fields = 9; // flags, input, initial state, icon pixmap, window, x, y, mask, group
    std::uint32_t hints[fields] = {};
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, fields), nullptr);
    if (reply && reply->format == 32)
        std::memcpy(hints, xcb_get_property_value(reply),
                    std::size_t(qBound(0, xcb_get_property_value_length(reply), int(sizeof hints))));
    std::free(reply);
    const std::uint32_t flags = on ? hints[0] | urgencyHint : hints[0] & ~urgencyHint;
    if (flags == hints[0])
        return; // as asked already (no WM_HINTS at all: no urgency)
    hints[0] = flags;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, fields, hints);
}

// The window's screen's root, where requests to the window manager go.
xcb_window_t rootOf(xcb_connection_t *x, xcb_window_t window)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return root;
}

// Switches both attention marks, as markAttention() and clearAttention()
// describe.
void setDemandsAttention(QWindow *window, bool on)
{
    xcb_connection_t *x = connection();
    if (!x || !window || !window->handle())
        return;
    // Asked for once per connection; the names never change meaning.
    static xcb_connection_t *known = nullptr;
    static xcb_atom_t state = XCB_ATOM_NONE;
    static xcb_atom_t demandsAttention = XCB_ATOM_NONE;
    if (known != x) {
        state = atom(x, "_NET_WM_STATE");
        demandsAttention = atom(x, "_NET_WM_STATE_DEMANDS_ATTENTION");
        known = x;
    }
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(x, id);
    if (state == XCB_ATOM_NONE || demandsAttention == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return;

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    message.data.data32[1] = demandsAttention;
    message.data.data32[3] = 1; // from an application
    xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    setUrgencyHint(x, id, on);
    xcb_flush(x);
}

// Startup-notification values are space-separated; a space, quote or
// backslash inside one is escaped with a backslash.
QByteArray escaped(const QByteArray &value)
{
    QByteArray out;
    for (const char c : value) {
        if (c == ' ' || c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The resize increment that makes every user resize a no-op
// (setFrameFixed()): larger than any screen.
constexpr int noResizeStep = 32767;
}

void Backend::X11::markAttention(QWindow *window)
{
    setDemandsAttention(window, true);
}

void Backend::X11::clearAttention(QWindow *window)
{
    setDemandsAttention(window, false);
}

void Backend::X11::tagLaunch(QWindow *window, const QByteArray &startupId)
{
    xcb_connection_t *x = connection();
    if (!x || !window || !window->handle() || startupId.isEmpty())
        return;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom(x, "_NET_STARTUP_ID"),
                        atom(x, "UTF8_STRING"), 8, std::uint32_t(startupId.size()), startupId.constData());
    xcb_flush(x);
}

// As the startup-notification protocol has it: in 20-byte pieces, the first
// as _NET_STARTUP_INFO_BEGIN, the values escaped.
void Backend::X11::endLaunch(QWindow *window, const QByteArray &startupId)
{
    xcb_connection_t *x = connection();
    if (!x || !window || !window->handle() || startupId.isEmpty())
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(x, id);
    const xcb_atom_t begin = atom(x, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(x, "_NET_STARTUP_INFO");
    if (root == XCB_WINDOW_NONE || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    // The terminating zero ends the message.
    const QByteArray text = "remove: ID=" + escaped(startupId) + '\0';
    for (qsizetype at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t piece = {};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = id;
        piece.type = at == 0 ? begin : more;
        std::memcpy(piece.data.data8, text.constData() + at, std::size_t(qMin<qsizetype>(20, text.size() - at)));
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&piece));
    }
    xcb_flush(x);
}

// The obvious way, dropping MWM_FUNC_RESIZE from _MOTIF_WM_HINTS, costs the
// maximise button: openbox (like most window managers) will not maximise a
// window it may not resize, and takes _NET_WM_ACTION_MAXIMIZE_* out of
// _NET_WM_ALLOWED_ACTIONS. So the window stays resizable as far as the
// window manager's functions go, and WM_NORMAL_HINTS makes every user resize
// a no-op instead: the base size is the current size and the resize
// increment is larger than any screen, so the only size a drag on the frame
// can reach is the base size. Openbox ignores increments for a maximised
// window, so maximise still fills the screen and restore returns to the base
// size. (Measured with openbox 3.6: drags on the corner and on every edge
// leave the size unchanged; the resize handle is still drawn, and the
// window manager still lists _NET_WM_ACTION_RESIZE.)
//
// The base size is taken now; a later resize by the program needs another
// call.
void Backend::X11::setFrameFixed(QWindow *window, bool fixed)
{
    xcb_connection_t *x = connection();
    if (!x || !window)
        return;
    // No hint (Qt's defaults) for the sizeable frame.
    window->setBaseSize(fixed ? window->size() : QSize(0, 0));
    window->setSizeIncrement(fixed ? QSize(noResizeStep, noResizeStep) : QSize(0, 0));
    // Qt's xcb backend sends buffered requests only when it next handles X
    // events, which an idle window may not do for a long time; a change on a
    // shown window should reach the window manager before the user's next
    // drag.
    xcb_flush(x);
}

void Backend::X11::setIconName(QWindow *window, const QString &name)
{
    xcb_connection_t *x = connection();
    if (!x || !window || !window->handle())
        return;
    // WM_ICON_NAME is of type STRING, which ICCCM defines as Latin-1.
    const QByteArray text = name.toLatin1();
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING,
                        8, std::uint32_t(text.size()), text.constData());
    xcb_flush(x);
}
