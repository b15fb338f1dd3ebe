// The real window on whatever window system the program chooses, for tests
// that check the choice. It reports on stdout how long the choice waited
// for Xft.dpi, as "waited MS", then once the window is shown
//   shown PLATFORM RATIO FRAME GL
// (Qt's platform name, the window's device pixel ratio, "own" when Qt
// draws the frame itself, "server" otherwise, and "gl" when Qt has loaded
// its Wayland EGL integration, "nogl" otherwise), then runs until stdin ends.
#include "commandinput.h"
#include "helperprogram.h"
#include "processinfo.h"
#include "veskform.h"
#include "windowsystem.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    HelperProgram program(argc, argv);
    std::printf("waited %d\n", Backend::xftDpiWaitMs());
    program.showWindow();

    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, [&] {
        QWindow *window = Main->windowHandle();
        if (!window || !window->isExposed())
            return;
        shown.stop();
        // A frame Qt draws itself shows as margins its own window holds; on
        // X11 the margins are the window manager's.
        const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
        const bool ownFrame = !onX && !window->handle()->frameMargins().isNull();
        const bool gl = ProcessInfo().mappedFiles().contains("wayland-graphics-integration-client");
        std::printf("shown %s %g %s %s\n", qPrintable(QGuiApplication::platformName()), window->devicePixelRatio(),
                    ownFrame ? "own" : "server", gl ? "gl" : "nogl");
        std::fflush(stdout);
    });
    shown.start(20);

    CommandInput input([](const QByteArray &) {});
    return QCoreApplication::exec();
}
