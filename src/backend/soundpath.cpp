#include "soundpath.h"

#include "vesker-config.h"

#include <QCoreApplication>
#include <QDir>

namespace {
constexpr QStringView systemMedia = u"\\WINDOWS\\Media\\";
}

QString Backend::soundFilePath(QStringView sound, const QString &programDir)
{
    if (sound.startsWith(systemMedia, Qt::CaseInsensitive)) {
        const QStringView name = sound.mid(systemMedia.size());
        // Only a plain file name: nothing may reach outside the sound folder.
        if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
            || programDir.isEmpty())
            return {};
        return QDir::cleanPath(programDir + QLatin1String("/../" VESKER_DATA_SUBDIR "/sounds/") + name.toString());
    }
    QString path = sound.toString();
    path.replace(u'\\', u'/');
    return path;
}

QString Backend::soundFilePath(QStringView sound)
{
    // Without an application object Qt cannot tell where the program lives
    // (and would warn about it).
    const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return soundFilePath(sound, programDir);
}
