#include "waylandactivation.h"

#include "xdg-activation-v1-client.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <utility>

namespace {
constexpr std::size_t maxOutstanding = 4;
constexpr int patienceMs = 5000;
}

Backend::WaylandActivation::WaylandActivation(wl_display *connection)
    : display(connection)
{
    poller.setInterval(15);
    connect(&poller, &QTimer::timeout, this, &WaylandActivation::dispatch);

    static constexpr wl_registry_listener registryListener = {global, globalRemoved};
    static constexpr wl_callback_listener listingListener = {allAnnounced};
    queue = wl_display_create_queue(display);
    wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &registryListener, this);
    // Answered once the compositor has announced every global to us.
    listing = wl_display_sync(wrapper);
    wl_callback_add_listener(listing, &listingListener, this);
    send();
}

Backend::WaylandActivation::~WaylandActivation()
{
    for (Request &request : requests)
        xdg_activation_token_v1_destroy(request.token);
    if (listing)
        wl_callback_destroy(listing);
    if (activation)
        xdg_activation_v1_destroy(activation);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
}

// Every change of state, and what it sets going.
void Backend::WaylandActivation::advance(Event event)
{
    State next = current;
    switch (event) {
    case Event::AllAnnounced: // the protocol is offered now, or never will be
        if (current == State::Listing)
            next = activation ? State::Offered : State::NotOffered;
        break;
    case Event::ConnectionFailed: // Qt reports that
        next = State::Broken;
        break;
    }
    if (next == current)
        return;
    current = next;

    switch (current) {
    case State::Listing:
        break;
    case State::Offered: // what was asked for meanwhile goes out now
        if (!launchToken.isEmpty())
            activateNow(std::exchange(launchWindow, nullptr), std::exchange(launchToken, {}).constData());
        if (QPointer<QWindow> window = std::exchange(waitingWindow, nullptr))
            askForToken(window);
        send();
        break;
    case State::NotOffered:
    case State::Broken: // what was asked for meanwhile is dropped
        waitingWindow = nullptr;
        launchWindow = nullptr;
        launchToken.clear();
        if (current == State::Broken)
            poller.stop();
        break;
    }
    emit stateChanged(current);
}

bool Backend::WaylandActivation::requestAttention(QWindow *window)
{
    switch (current) {
    case State::Listing:
        waitingWindow = window; // asked for once the globals are in
        send();
        return true;
    case State::Offered:
        if (requests.size() < maxOutstanding)
            askForToken(window);
        else
            send(); // the earlier ones are still unanswered: look again
        return true;
    case State::NotOffered:
    case State::Broken:
        break;
    }
    return false;
}

void Backend::WaylandActivation::activate(QWindow *window, const QByteArray &token)
{
    switch (current) {
    case State::Listing:
        launchWindow = window; // once the globals are in
        launchToken = token;
        send();
        break;
    case State::Offered:
        activateNow(window, token.constData());
        send();
        break;
    case State::NotOffered:
    case State::Broken:
        break;
    }
}

void Backend::WaylandActivation::askForToken(QWindow *window)
{
    static constexpr xdg_activation_token_v1_listener tokenListener = {tokenDone};
    Request &request = requests.emplace_back(Request{this, xdg_activation_v1_get_activation_token(activation), window});
    xdg_activation_token_v1_add_listener(request.token, &tokenListener, &request);
    // The token names neither seat, serial nor surface. One that names the
    // user's last input here KWin may grant, and it then activates the
    // window, taking the focus from wherever the user typed since; without
    // them KWin and mutter grant none and only mark the window, and sway
    // marks it urgent; sway 1.7 even refuses a serial the window was never
    // given, and then shows nothing. (None of those measured needs them.)
    xdg_activation_token_v1_commit(request.token);
    send();
}

// Returns whether the request went out: not for a window (or surface) that
// is gone.
bool Backend::WaylandActivation::activateNow(QWindow *window, const char *token)
{
    if (!window)
        return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    if (!surface)
        return false;
    xdg_activation_v1_activate(activation, token, surface);
    return true;
}

void Backend::WaylandActivation::answer(Request *request, const char *token)
{
    const bool used = activateNow(request->window, token);
    xdg_activation_token_v1_destroy(request->token);
    requests.remove_if([request](const Request &r) { return &r == request; });
    send();
    emit answered(used);
}

// Queues the requests for the compositor; never waits for room.
void Backend::WaylandActivation::send()
{
    wl_display_flush(display);
    waited.start();
    if (!poller.isActive())
        poller.start();
}

void Backend::WaylandActivation::dispatch()
{
    if (wl_display_dispatch_queue_pending(display, queue) < 0) {
        advance(Event::ConnectionFailed);
        return;
    }
    // A compositor that does not answer is left alone; answers that come
    // later are handled with the next request.
    if ((current != State::Listing && requests.empty()) || waited.elapsed() > patienceMs)
        poller.stop();
}

void Backend::WaylandActivation::global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                                        uint32_t)
{
    auto *self = static_cast<WaylandActivation *>(data);
    if (qstrcmp(interface, xdg_activation_v1_interface.name) == 0 && !self->activation) {
        self->activation = static_cast<xdg_activation_v1 *>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}

void Backend::WaylandActivation::globalRemoved(void *, wl_registry *, uint32_t) {}

void Backend::WaylandActivation::allAnnounced(void *data, wl_callback *callback, uint32_t)
{
    auto *self = static_cast<WaylandActivation *>(data);
    wl_callback_destroy(callback);
    self->listing = nullptr;
    self->advance(Event::AllAnnounced);
}

void Backend::WaylandActivation::tokenDone(void *data, xdg_activation_token_v1 *, const char *value)
{
    auto *request = static_cast<Request *>(data);
    request->owner->answer(request, value);
}
