#include "platformchoice.h"

#include "windowchoice.h"

#include <QList>

namespace {

// A user who names Wayland first (QT_QPA_PLATFORM=wayland, as many set for
// every Qt program) gets the compositor's frame as well, where it offers
// one: the compositor libwayland connects to is asked alone. A socket
// handed over in WAYLAND_SOCKET is Qt's to use once, and is left alone.
bool asksCompositorForFrame(const Backend::StartEnvironment &environment)
{
    const QByteArray first = environment.userPlatform.split(';').constFirst().split(':').constFirst().trimmed();
    return first.startsWith("wayland") && !environment.decorationSwitchSet && !environment.waylandSocket;
}

// Qt's Wayland client asks for the compositor's frame (xdg-decoration) and
// draws none of its own then, but first loads its EGL buffer integration
// (Mesa's driver and LLVM, some 55 MB) only to ask whether it could. A
// user's own setting stays.
bool leavesFrame(const Backend::StartEnvironment &environment, const Backend::SessionOffer &seen)
{
    return seen.xdgDecorations && !environment.decorationSwitchSet;
}

QByteArray neitherAnswers(const Backend::StartEnvironment &environment)
{
    return "needs a graphical session (the X display " + environment.xDisplay
        + " cannot be opened and no Wayland compositor answers at " + environment.waylandDisplay + ")";
}

QByteArray xSilent(const Backend::StartEnvironment &environment)
{
    return "needs a graphical session (the X display " + environment.xDisplay + " does not answer";
}

// Both displays named, and asked.
Backend::PlatformChoice chooseBetween(const Backend::StartEnvironment &environment, const Backend::SessionOffer &seen)
{
    Backend::PlatformChoice choice;
    const bool noDisplay = environment.xDisplay.isEmpty();
    if (seen.xAnswers && seen.waylandAnswers && Backend::compareWindowSystems(seen) != Backend::WindowChoice::X11) {
        choice.platform = "wayland;xcb"; // the X server still, without Qt's Wayland plugin
        choice.leaveFrame = leavesFrame(environment, seen);
    } else if (seen.xAnswers) {
        choice.platform = "xcb";
    } else if (seen.waylandAnswers) {
        // Where the X server could not be asked, what Qt would choose: the
        // compositor, and the X server without the Wayland plugin.
        choice.platform = seen.xAsked || noDisplay ? "wayland" : "wayland;xcb";
        choice.leaveFrame = leavesFrame(environment, seen);
    } else if (!seen.xAsked && !noDisplay) {
        // Not asked: the X server is all that is left, and if Qt finds it
        // does not answer either, both have failed.
        choice.platform = "xcb";
        choice.xFailure = neitherAnswers(environment);
        choice.xSilence = xSilent(environment) + " and no Wayland compositor answers at " + environment.waylandDisplay
            + ")";
    } else if (noDisplay) {
        choice.message = "needs a graphical session (no Wayland compositor answers at WAYLAND_DISPLAY "
            + environment.waylandDisplay + ")";
    } else {
        choice.message = neitherAnswers(environment);
    }
    return choice;
}

} // namespace

Backend::ServersToAsk Backend::serversToAsk(const StartEnvironment &environment)
{
    if (!environment.userPlatform.isEmpty()) {
        if (!asksCompositorForFrame(environment))
            return {};
        return {{}, environment.waylandDisplay.isEmpty() ? "wayland-0" : environment.waylandDisplay};
    }
    // With only DISPLAY there is nothing to choose: Qt's xcb platform finds
    // out itself whether the server answers, so the start costs no extra
    // connection, only a watch on Qt's. With both, both are asked.
    if (environment.waylandDisplay.isEmpty())
        return {};
    return {environment.xDisplay, environment.waylandDisplay};
}

Backend::PlatformChoice Backend::choosePlatform(const StartEnvironment &environment, const SessionOffer &seen)
{
    PlatformChoice choice;
    if (!environment.userPlatform.isEmpty()) {
        // The user's choice; Qt reports what goes wrong with it.
        choice.leaveFrame = leavesFrame(environment, seen); // where the compositor was asked alone
        return choice;
    }
    if (environment.xDisplay.isEmpty() && environment.waylandDisplay.isEmpty()) {
        choice.message = "needs a graphical session (no DISPLAY or WAYLAND_DISPLAY set)";
        return choice;
    }
    if (environment.waylandDisplay.isEmpty()) {
        choice.platform = "xcb";
        choice.xSilence = xSilent(environment) + ")";
        return choice;
    }
    return chooseBetween(environment, seen);
}
