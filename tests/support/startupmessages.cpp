/*
 * Turns startup messages into client messages of 20 bytes each and back. Arriving pieces are
 * gathered by sending window until a null byte ends the text, which is then split into a type and
 * its key=value pairs. Finished messages accumulate, so each request for them returns the earlier
 * ones as well.
 */
#include "startupmessages.h"

#include <cstring>

StartupMessage parseStartupMessage(const QByteArray &raw)
{
    StartupMessage message;
    message.raw = raw;
    const qsizetype colon = raw.indexOf(':');
    // Without a colon there is no type, and the result carries just the raw text.
    if (colon < 0)
        return message;
    message.type = QString::fromUtf8(raw.left(colon));
    QList<QByteArray> words;
    QByteArray word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = colon + 1; i < raw.size(); ++i) {
        const char c = raw[i];
        // A backslash takes the next character as it is, inside quotes too; one at the very end
        // stays a plain character.
        if (c == '\\' && i + 1 < raw.size()) {
            word += raw[++i];
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            // Quotes are dropped and keep spaces together: NAME="My App" becomes the single word
            // NAME=My App.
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
        // Words without a key are passed over. Only the first = divides, so NAME=a=b gives the
        // value a=b, and a repeated key keeps its last value.
        if (eq > 0)
            message.values.insert(QString::fromUtf8(w.left(eq)), QString::fromUtf8(w.mid(eq + 1)));
    }
    return message;
}

StartupMonitor::StartupMonitor()
{
    if (!usable())
        return;
    begin = atom("_NET_STARTUP_INFO_BEGIN");
    more = atom("_NET_STARTUP_INFO");
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &events);
    roundTrip(); // answered only once the server has taken the selection
}

QList<StartupMessage> StartupMonitor::messages()
{
    takeEvents([this](const xcb_generic_event_t &event) {
        // The top bit marks events sent by another client: a client message, 33, then arrives as
        // 161, and 161 & 0x7f is 33 again.
        if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return;
        const auto &piece = reinterpret_cast<const xcb_client_message_event_t &>(event);
        if (piece.format == 8 && (piece.type == begin || piece.type == more))
            take(piece);
    });
    return done;
}

bool StartupMonitor::send(const QByteArray &message)
{
    if (!usable())
        return false;
    // A new window for each message keeps its pieces apart from those of other messages.
    const xcb_window_t from = createWindow(XCB_WINDOW_CLASS_INPUT_ONLY);
    // The null byte is sent as well, as it tells the reader where the text ends. A text of 20
    // characters thus needs two pieces, the second holding just the null.
    const QByteArray text = message + '\0';
    for (qsizetype at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t piece = {};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = from;
        piece.type = at == 0 ? begin : more;
        std::memcpy(piece.data.data8, text.constData() + at, std::size_t(qMin<qsizetype>(20, text.size() - at)));
        sendMessage(root, XCB_EVENT_MASK_PROPERTY_CHANGE, piece);
    }
    return roundTrip();
}

void StartupMonitor::take(const xcb_client_message_event_t &piece)
{
    QByteArray &text = pending[piece.window];
    if (piece.type == begin)
        text.clear();
    const auto *bytes = reinterpret_cast<const char *>(piece.data.data8);
    const void *end = std::memchr(bytes, 0, 20);
    text.append(bytes, end ? static_cast<const char *>(end) - bytes : 20);
    if (end) {
        done << parseStartupMessage(text);
        pending.remove(piece.window);
    }
}
