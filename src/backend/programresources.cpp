#include "programresources.h"

#include "vesker-config.h"
#include "windowiconpixels.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

void Backend::applyProgramResources(QGuiApplication &application)
{
    // The sizes a title bar and a task switcher pick from (32 px is
    // MAINICON); launchers take the large ones from the icon theme. Already
    // decoded at build time: decoding six PNGs was a noticeable part of the
    // work before the window first shows.
    QIcon icon;
    for (int i = 0; i < windowIconPictureCount; ++i) {
        const WindowIconPicture &picture = windowIconPictures[i];
        const QImage image(reinterpret_cast<const uchar *>(picture.argb), picture.size, picture.size, picture.size * 4,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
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
