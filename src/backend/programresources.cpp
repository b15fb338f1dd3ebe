#include "programresources.h"

#include "vesker-config.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>

void Backend::applyProgramResources(QGuiApplication &application)
{
    // The sizes a title bar and a task switcher pick from; 32 px is MAINICON.
    // Launchers take the large ones from the icon theme, so the window does
    // not decode and send them at every start.
    // Read as PNG with detection off: detecting asks every image plugin
    // about each file, which loads them all (and libjpeg) at start-up.
    QIcon icon;
    for (const char *name : {"16", "22", "24", "MAINICON", "48", "64"}) {
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    application.setWindowIcon(icon);

    // X11 window managers match the window to its desktop entry by the
    // WM_CLASS class, which Qt takes from the application name; fix it so a
    // renamed or symlinked executable still matches StartupWMClass. No
    // display name: Qt would append it to the window title.
    application.setApplicationName(QStringLiteral("vesker"));
    application.setApplicationVersion(QStringLiteral(VESKER_VERSION));
    application.setDesktopFileName(QStringLiteral(VESKER_DESKTOP_ID));
}
