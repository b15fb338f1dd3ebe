#include "soundpath.h"

#include "vesker-config.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace {
constexpr QByteArrayView systemMedia = "\\WINDOWS\\Media\\";

// The running program's folder as the kernel names it: the bytes of the
// name, whatever they are.
QByteArray programDirectory()
{
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target) && target[0] == '/') {
        const QByteArray file(target, length);
        return file.left(qMax<qsizetype>(1, file.lastIndexOf('/')));
    }
    // Without /proc, Qt's answer (from the command line); it needs an
    // application object, and would warn without one.
    return QCoreApplication::instance() ? QFile::encodeName(QCoreApplication::applicationDirPath()) : QByteArray();
}

// The folder above dir, which is absolute and holds no "." or "..".
QByteArray parentOf(QByteArray dir)
{
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    const qsizetype slash = dir.lastIndexOf('/');
    return slash <= 0 ? QByteArray() : dir.left(slash);
}
}

QByteArray Backend::soundFilePath(QByteArrayView sound, const QByteArray &programDir)
{
    if (sound.size() >= systemMedia.size()
        && qstrnicmp(sound.data(), systemMedia.size(), systemMedia.data(), systemMedia.size()) == 0) {
        const QByteArrayView name = sound.sliced(systemMedia.size());
        // Only a plain file name: nothing may reach outside the sound folder.
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\')
            || programDir.isEmpty())
            return {};
        return parentOf(programDir) + "/" VESKER_DATA_SUBDIR "/sounds/" + name.toByteArray();
    }
    QByteArray path = sound.toByteArray();
    path.replace('\\', '/');
    return path;
}

QByteArray Backend::soundFilePath(QByteArrayView sound)
{
    return soundFilePath(sound, programDirectory());
}
