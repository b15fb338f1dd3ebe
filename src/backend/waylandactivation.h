#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <list>

struct wl_callback;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct xdg_activation_token_v1;
struct xdg_activation_v1;

namespace Backend {

// The xdg-activation requests of one Wayland connection: the attention
// request (a token that names no input, then activation with it)
// and the activation with a launch's token. They use objects on an event
// queue of their own, so their events never mix with Qt's and nothing here
// ever waits for the compositor: Qt reads the socket and files our events in
// that queue, and a GUI-thread timer handles whatever has arrived, only
// while an answer is outstanding. Not QWindow::alert: Qt 6.4's Wayland
// client has none, and newer Qt sends its own form of the request, with the
// seat and last input serial that KWin 6.7 takes as leave to activate the
// window and take the focus (docs/windowsystem.md).
class WaylandActivation : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Listing,    // the compositor is announcing its globals: requests wait for the end
        Offered,    // xdg-activation is bound: requests go out at once
        NotOffered, // the compositor has none: nothing is sent, ever
        Broken,     // the connection failed: nothing more is sent
    };
    Q_ENUM(State)

    explicit WaylandActivation(wl_display *connection);
    ~WaylandActivation() override;

    WaylandActivation(const WaylandActivation &) = delete;
    WaylandActivation &operator=(const WaylandActivation &) = delete;

    State state() const { return current; }

    // Asks for a token and activates the window with it once it comes.
    // Returns false, doing nothing, where the protocol is known not to be
    // offered.
    bool requestAttention(QWindow *window);

    // Activates the window with a token the program was handed.
    void activate(QWindow *window, const QByteArray &token);

    // Attention tokens asked for and not answered yet.
    int unanswered() const { return int(requests.size()); }

    // Whether it is looking for answers: only for a while after each request.
    bool polling() const { return poller.isActive(); }

signals:
    void stateChanged(Backend::WaylandActivation::State state);
    // A token came back: used for the window, or dropped as the window (or
    // its surface) is gone.
    void answered(bool used);

private:
    struct Request
    {
        WaylandActivation *owner;
        xdg_activation_token_v1 *token;
        QPointer<QWindow> window;
    };
    enum class Event {
        AllAnnounced,
        ConnectionFailed,
    };

    void advance(Event event);
    void askForToken(QWindow *window);
    bool activateNow(QWindow *window, const char *token);
    void answer(Request *request, const char *token);
    void send();
    void dispatch();

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void globalRemoved(void *data, wl_registry *registry, uint32_t name);
    static void allAnnounced(void *data, wl_callback *callback, uint32_t);
    static void tokenDone(void *data, xdg_activation_token_v1 *token, const char *value);

    State current = State::Listing;
    wl_display *display;
    wl_event_queue *queue = nullptr;
    wl_display *wrapper = nullptr;
    wl_registry *registry = nullptr;
    wl_callback *listing = nullptr; // until the list is complete
    xdg_activation_v1 *activation = nullptr;
    // Asked for while listing: the last attention request and the launch.
    QPointer<QWindow> waitingWindow;
    QPointer<QWindow> launchWindow;
    QByteArray launchToken;
    std::list<Request> requests; // stable addresses: each is its token's listener data
    QTimer poller;
    QElapsedTimer waited;
};

}
