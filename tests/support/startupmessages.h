#pragma once

// Startup-notification messages as a desktop's launcher and monitor see
// them: the _NET_STARTUP_INFO client messages on the root window of the X
// server of DISPLAY, read on a connection of our own and parsed the way the
// protocol has it (space-separated key=value pairs, values escaped with a
// backslash or quoted).

#include "xcbatom.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

struct StartupMessage
{
    QString type; // "new", "change", "remove"
    QMap<QString, QString> values;
    QByteArray raw;
};

inline StartupMessage parseStartupMessage(const QByteArray &raw)
{
    StartupMessage message;
    message.raw = raw;
    const qsizetype colon = raw.indexOf(':');
    if (colon < 0)
        return message;
    message.type = QString::fromUtf8(raw.left(colon));
    QList<QByteArray> words;
    QByteArray word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = colon + 1; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            word += raw[++i];
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    for (const QByteArray &w : words) {
        const qsizetype eq = w.indexOf('=');
        if (eq > 0)
            message.values.insert(QString::fromUtf8(w.left(eq)), QString::fromUtf8(w.mid(eq + 1)));
    }
    return message;
}

class StartupMonitor
{
public:
    StartupMonitor()
        : x(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(x))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        begin = atom("_NET_STARTUP_INFO_BEGIN");
        more = atom("_NET_STARTUP_INFO");
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &events);
        // Answered only once the server has taken the selection.
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    }

    ~StartupMonitor() { xcb_disconnect(x); }

    StartupMonitor(const StartupMonitor &) = delete;
    StartupMonitor &operator=(const StartupMonitor &) = delete;

    bool usable() const { return !xcb_connection_has_error(x); }

    // The whole messages that have arrived so far.
    QList<StartupMessage> messages()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *piece = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (piece->format == 8 && (piece->type == begin || piece->type == more))
                    take(piece);
            }
            std::free(event);
        }
        return done;
    }

    // Sends a message as a launcher does ("new: ID=... NAME=..."), from a
    // window of its own; false when it could not be sent.
    bool send(const QByteArray &message)
    {
        if (!usable())
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        const xcb_window_t from = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, from, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray text = message + '\0';
        for (qsizetype at = 0; at < text.size(); at += 20) {
            xcb_client_message_event_t piece = {};
            piece.response_type = XCB_CLIENT_MESSAGE;
            piece.format = 8;
            piece.window = from;
            piece.type = at == 0 ? begin : more;
            std::memcpy(piece.data.data8, text.constData() + at, std::size_t(qMin<qsizetype>(20, text.size() - at)));
            xcb_send_event(x, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&piece));
        }
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        return usable();
    }

private:
    xcb_atom_t atom(const char *name) { return internAtom(x, name); }

    // Pieces of one message come from one window; the first is the BEGIN one.
    void take(const xcb_client_message_event_t *piece)
    {
        QByteArray &text = pending[piece->window];
        if (piece->type == begin)
            text.clear();
        const auto *bytes = reinterpret_cast<const char *>(piece->data.data8);
        const void *end = std::memchr(bytes, 0, 20);
        text.append(bytes, end ? static_cast<const char *>(end) - bytes : 20);
        if (end) {
            done << parseStartupMessage(text);
            pending.remove(piece->window);
        }
    }

    xcb_connection_t *x;
    xcb_atom_t begin = XCB_ATOM_NONE;
    xcb_atom_t more = XCB_ATOM_NONE;
    QMap<xcb_window_t, QByteArray> pending;
    QList<StartupMessage> done;
};
