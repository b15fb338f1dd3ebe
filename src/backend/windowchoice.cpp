#include "windowchoice.h"

#include <QtMath>

namespace {

// Sizes the servers report in whole pixels, from scales that need not be.
bool about(QSize size, double width, double height)
{
    return qAbs(size.width() - width) <= 2 && qAbs(size.height() - height) <= 2;
}

} // namespace

Backend::WindowChoice Backend::compareWindowSystems(const SessionOffer &offer)
{
    // Natively Qt would draw a title bar of its own, too narrow for the
    // caption; the window manager's frame is the desktop's own.
    if (!offer.serverDecorations)
        return WindowChoice::X11;
    // The outputs' real scale where the compositor tells their logical size;
    // their whole-number scale (rounded up from a fractional one) otherwise.
    const double scale = offer.realScale > 0 ? offer.realScale : offer.outputScale;
    if (scale < 1.01)
        return WindowChoice::X11;

    // Who scales X clients shows in the X server's screen. In the outputs'
    // logical pixels, the compositor enlarges every X window by the scale;
    // in their device pixels, X clients draw at the scale themselves, told
    // by Xft.dpi. An X server of another size (not the compositor's own)
    // says nothing either way.
    const QSize logical = offer.logicalExtent;
    const bool known = !logical.isEmpty() && !offer.xScreen.isEmpty();
    if (known && about(offer.xScreen, logical.width(), logical.height()))
        return WindowChoice::Wayland;
    const bool xScalesItself = known && about(offer.xScreen, logical.width() * scale, logical.height() * scale);

    if (offer.xftDpi + 1 >= 96 * scale)
        return WindowChoice::X11; // sharp, at the desktop's scale or above
    if (offer.xftDpi == 0 && xScalesItself && offer.xftDpiMayFollow)
        return WindowChoice::AwaitXftDpi;
    // X would draw the window smaller than the desktop's scale (1x when
    // Xft.dpi is unset), to be enlarged where the compositor scales it.
    return WindowChoice::Wayland;
}

bool Backend::awaitsXftDpi(const SessionOffer &offer)
{
    return compareWindowSystems(offer) == WindowChoice::AwaitXftDpi;
}
