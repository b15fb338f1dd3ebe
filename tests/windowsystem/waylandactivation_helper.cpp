// The xdg-activation requests on Qt's own Wayland connection, driven from
// outside, for the test of their states. Reads commands from stdin, one a
// line:
//   new             makes a fresh set of requests on the connection
//   new request     ... and asks for attention for the shown window at once,
//                   while the compositor is still listing its globals
//   request         asks for attention for the shown window
//   request-hidden  ... for a window that is never shown (it has no surface)
//   request-gone    ... for a window destroyed at once, before any answer
//   idle            reports "idle" once it no longer looks for answers
// and reports on stdout: "ready" once the window is shown, "state NAME" on
// each change of state, "request true" or "request false" as a request is
// taken or refused, and "answered used" or "answered dropped" as a token
// comes back.
#include "commandinput.h"
#include "helperprogram.h"
#include "waylandactivation.h"

#include <QGuiApplication>
#include <QMetaEnum>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <memory>

namespace {
QByteArray stateName(Backend::WaylandActivation::State state)
{
    return QMetaEnum::fromType<Backend::WaylandActivation::State>().valueToKey(int(state));
}
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    auto *display = static_cast<wl_display *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    if (!display)
        return 2;
    QWindow window;
    window.resize(200, 100);
    window.show();
    QWindow hidden;

    std::unique_ptr<Backend::WaylandActivation> activation;
    const auto request = [&](QWindow *target) {
        if (activation)
            report(QByteArray("request ") + (activation->requestAttention(target) ? "true" : "false"));
    };
    CommandInput commands([&](const QByteArray &command) {
        if (command == "new" || command == "new request") {
            activation = std::make_unique<Backend::WaylandActivation>(display);
            report("state " + stateName(activation->state()));
            QObject::connect(activation.get(), &Backend::WaylandActivation::stateChanged,
                             [](Backend::WaylandActivation::State state) { report("state " + stateName(state)); });
            QObject::connect(activation.get(), &Backend::WaylandActivation::answered,
                             [](bool used) { report(used ? "answered used" : "answered dropped"); });
            if (command == "new request")
                request(&window);
        } else if (command == "request") {
            request(&window);
        } else if (command == "request-hidden") {
            request(&hidden);
        } else if (command == "idle") {
            auto *watch = new QTimer(&app);
            QObject::connect(watch, &QTimer::timeout, [&activation, watch] {
                if (activation && !activation->polling()) {
                    watch->deleteLater();
                    report("idle");
                }
            });
            watch->start(50);
        } else if (command == "request-gone") {
            auto gone = std::make_unique<QWindow>();
            gone->show();
            request(gone.get());
        }
    });

    const int result = execReady();
    activation.reset(); // before the connection goes
    return result;
}
