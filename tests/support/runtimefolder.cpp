/*
 * Makes folders below /tmp whose names carry the id of the process that made them, and removes
 * them with their object. Each construction first sweeps away folders of the same kind whose
 * process is gone. An empty path marks a folder that could not be made. A private XDG_RUNTIME_DIR
 * is such a folder too, made when the one already set is unusable.
 */
#include "runtimefolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Folders of this kind whose test process is gone, and that are ours.
void removeAbandoned(const QByteArray &prefix)
{
    const QDir tmp(QStringLiteral("/tmp"));
    const QStringList names = tmp.entryList({QString::fromLatin1(prefix) + QLatin1Char('*')}, QDir::Dirs);
    for (const QString &name : names) {
        struct stat st = {};
        const QByteArray path = QFile::encodeName(tmp.filePath(name));
        // With the prefix vesker-sound-, the name vesker-sound-4711-Ab12Cd gives 4711. A name
        // without a number there gives 0 and is left alone.
        const pid_t pid = pid_t(name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toInt());
        // Signal 0 only asks whether the process exists. EPERM would mean that it runs as another
        // user, so ESRCH alone counts as gone.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH && lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && (st.st_uid == geteuid() || geteuid() == 0))
            QDir(tmp.filePath(name)).removeRecursively();
    }
}
}

RuntimeFolder::RuntimeFolder(const char *kind, uid_t owner, gid_t group)
{
    const QByteArray prefix = QByteArray("vesker-") + kind + '-';
    removeAbandoned(prefix);
    QByteArray pattern = "/tmp/" + prefix + QByteArray::number(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;
    folder = QFile::decodeName(pattern);
    // A folder that cannot be handed over is of no use to its intended owner, so it goes at once.
    if (owner != uid_t(-1) && chown(pattern.constData(), owner, group) != 0) {
        QDir(folder).removeRecursively();
        folder.clear();
    }
}

RuntimeFolder::~RuntimeFolder()
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

bool RuntimeFolder::makePrivate(const QString &name) const
{
    // mkpath() also succeeds when the subfolder exists, and its mode follows the umask, so the
    // mode is set afterwards.
    return !folder.isEmpty() && QDir(folder).mkpath(name)
        && QFile::setPermissions(filePath(name),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString RuntimeFolder::logs(qsizetype tail) const
{
    QString all;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // A QDir of an empty path means the current directory, whose logs must stay out.
        if (!folder.isEmpty() && f.open(QIODevice::ReadOnly))
            all += QLatin1String("--- ") + name + QLatin1Char('\n') + QString::fromLocal8Bit(f.readAll().right(tail));
    }
    return all;
}

PrivateRuntimeDir::PrivateRuntimeDir()
{
    const QByteArray current = qgetenv("XDG_RUNTIME_DIR");
    struct stat st = {};
    // No bit may be set for group or others: 0700 & 077 is 0, but 0750 & 077 leaves 050 and is
    // refused.
    if (!current.isEmpty() && stat(current.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
        && (st.st_mode & 077) == 0 && access(current.constData(), W_OK | X_OK) == 0)
        return;
    made = std::make_unique<RuntimeFolder>("test-runtime");
    if (made->path().isEmpty())
        qWarning("could not make a private XDG_RUNTIME_DIR below /tmp");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(made->path()));
}

PrivateRuntimeDir::~PrivateRuntimeDir() = default;
