#include "waylandattention.h"

#include "xdg-activation-v1-client.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <list>
#include <wayland-client.h>

namespace {

// The attention requests use objects on an event queue of their own, so
// their events never mix with Qt's and nothing here ever waits for the
// compositor: Qt reads the socket and files our events in that queue, and
// a GUI-thread timer handles whatever has arrived, only while an answer is
// outstanding.
class Attention : public QObject
{
public:
    explicit Attention(wl_display *connection)
        : display(connection)
    {
        poller.setInterval(15);
        connect(&poller, &QTimer::timeout, this, &Attention::dispatch);

        queue = wl_display_create_queue(display);
        wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
        registry = wl_display_get_registry(wrapper);
        wl_registry_add_listener(registry, &registryListener, this);
        // Answered once the compositor has announced every global to us.
        announced = wl_display_sync(wrapper);
        wl_callback_add_listener(announced, &announcedListener, this);
        send();
    }

    ~Attention() override
    {
        for (Request &request : requests)
            xdg_activation_token_v1_destroy(request.token);
        if (announced)
            wl_callback_destroy(announced);
        if (activation)
            xdg_activation_v1_destroy(activation);
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(wrapper);
        wl_event_queue_destroy(queue);
    }

    Attention(const Attention &) = delete;
    Attention &operator=(const Attention &) = delete;

    bool request(QWindow *window)
    {
        if (broken || (!announced && !activation))
            return false; // not offered
        if (announced) {
            waitingWindow = window; // asked for once the globals are in
            send();
        } else if (requests.size() < maxOutstanding) {
            askForToken(window);
        } else {
            send(); // the earlier ones are still unanswered: look again
        }
        return true;
    }

    void activateWith(QWindow *window, const QByteArray &token)
    {
        if (broken || (!announced && !activation))
            return; // not offered
        if (announced) {
            launchWindow = window; // once the globals are in
            launchToken = token;
            send();
        } else {
            activateNow(window, token.constData());
            send();
        }
    }

private:
    struct Request
    {
        Attention *owner;
        xdg_activation_token_v1 *token;
        QPointer<QWindow> window;
    };

    static constexpr std::size_t maxOutstanding = 4;
    static constexpr int patienceMs = 5000;

    void askForToken(QWindow *window)
    {
        Request &request = requests.emplace_back(
            Request{this, xdg_activation_v1_get_activation_token(activation), window});
        xdg_activation_token_v1_add_listener(request.token, &tokenListener, &request);
        // The token names the seat and the serial of our last input event
        // there: newer sway releases act only on such a token, and a serial
        // the compositor never gave us voids it. It names no surface, since
        // a compositor may refuse a token for a surface without keyboard
        // focus, and the window asking for attention usually has none.
        if (hasSeat) {
            QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
            auto *seat = static_cast<wl_seat *>(native->nativeResourceForIntegration("wl_seat"));
            const auto serial = quint32(quintptr(native->nativeResourceForIntegration("serial")));
            if (seat)
                xdg_activation_token_v1_set_serial(request.token, serial, seat);
        }
        xdg_activation_token_v1_commit(request.token);
        send();
    }

    void activateNow(QWindow *window, const char *token)
    {
        if (!window)
            return;
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        if (auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window)))
            xdg_activation_v1_activate(activation, token, surface);
    }

    void activate(Request *request, const char *token)
    {
        activateNow(request->window, token);
        xdg_activation_token_v1_destroy(request->token);
        requests.remove_if([request](const Request &r) { return &r == request; });
        send();
    }

    // Queues the requests for the compositor; never waits for room.
    void send()
    {
        wl_display_flush(display);
        waited.start();
        if (!poller.isActive())
            poller.start();
    }

    void dispatch()
    {
        if (wl_display_dispatch_queue_pending(display, queue) < 0) {
            broken = true; // the connection is gone; Qt reports that
            poller.stop();
            return;
        }
        if (!announced && activation && !launchToken.isEmpty()) {
            activateNow(std::exchange(launchWindow, nullptr), std::exchange(launchToken, {}).constData());
            wl_display_flush(display);
        }
        if (waitingWindow && !announced && activation) {
            QPointer<QWindow> window = std::exchange(waitingWindow, nullptr);
            askForToken(window);
        }
        // A compositor that does not answer is left alone; answers that
        // come later are handled with the next request.
        if ((!announced && requests.empty()) || waited.elapsed() > patienceMs)
            poller.stop();
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
    {
        auto *self = static_cast<Attention *>(data);
        if (qstrcmp(interface, xdg_activation_v1_interface.name) == 0 && !self->activation) {
            self->activation = static_cast<xdg_activation_v1 *>(
                wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        } else if (qstrcmp(interface, wl_seat_interface.name) == 0) {
            self->hasSeat = true; // Qt binds it and tracks its input serials
        }
    }

    static void globalRemoved(void *, wl_registry *, uint32_t) {}

    static void allAnnounced(void *data, wl_callback *callback, uint32_t)
    {
        auto *self = static_cast<Attention *>(data);
        wl_callback_destroy(callback);
        self->announced = nullptr;
        if (!self->activation) { // not offered: nothing to do, ever
            self->waitingWindow = nullptr;
            self->launchWindow = nullptr;
            self->launchToken.clear();
        }
    }

    static void tokenDone(void *data, xdg_activation_token_v1 *, const char *token)
    {
        auto *request = static_cast<Request *>(data);
        request->owner->activate(request, token);
    }

    static constexpr wl_registry_listener registryListener = {global, globalRemoved};
    static constexpr wl_callback_listener announcedListener = {allAnnounced};
    static constexpr xdg_activation_token_v1_listener tokenListener = {tokenDone};

    wl_display *display;
    wl_event_queue *queue = nullptr;
    wl_display *wrapper = nullptr;
    wl_registry *registry = nullptr;
    wl_callback *announced = nullptr;
    xdg_activation_v1 *activation = nullptr;
    bool hasSeat = false;
    bool broken = false;
    QPointer<QWindow> waitingWindow;
    QPointer<QWindow> launchWindow;
    QByteArray launchToken;
    std::list<Request> requests; // stable addresses: each is its token's listener data
    QTimer poller;
    QElapsedTimer waited;
};

Attention *attention()
{
    static QPointer<Attention> instance;
    if (!instance) {
        auto *display = static_cast<wl_display *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
        if (!display)
            return nullptr;
        instance = new Attention(display);
        instance->setParent(qGuiApp); // lives and dies with the connection
    }
    return instance;
}

} // namespace

bool Backend::onWayland()
{
    return qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool Backend::requestWaylandAttention(QWindow *window)
{
    if (!window || !onWayland())
        return false;
    Attention *target = attention();
    return target && target->request(window);
}

bool Backend::waylandRequestCarries(const QByteArray &token)
{
    // A message is at most 4096 bytes: the activate request's header (8),
    // the string's length (4), the token with its terminating zero padded to
    // 4 bytes, and the surface (4).
    constexpr qsizetype maxMessage = 4096;
    constexpr qsizetype maxToken = maxMessage - 8 - 4 - 4 - 1;
    return !token.isEmpty() && token.size() <= maxToken;
}

void Backend::activateWaylandWindow(QWindow *window, const QByteArray &token)
{
    if (!window || !waylandRequestCarries(token) || !onWayland())
        return;
    if (Attention *target = attention())
        target->activateWith(window, token);
}
