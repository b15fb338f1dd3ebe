#pragma once

// A folder only its owner may enter, as a session's runtime folder is, for
// the sockets, homes and logs of the servers a test starts. Always below
// /tmp: Unix socket paths are short, and an unprivileged server must reach
// it whatever TMPDIR says. Its name carries the test process's id, so that
// one left by a test that crashed is removed by the next one.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class RuntimeFolder
{
public:
    // /tmp/vesker-KIND-PID-XXXXXX, handed to `owner` when given.
    explicit RuntimeFolder(const char *kind, uid_t owner = uid_t(-1), gid_t group = gid_t(-1))
    {
        const QByteArray prefix = QByteArray("vesker-") + kind + '-';
        removeAbandoned(prefix);
        QByteArray pattern = "/tmp/" + prefix + QByteArray::number(getpid()) + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        folder = QFile::decodeName(pattern);
        if (owner != uid_t(-1) && chown(pattern.constData(), owner, group) != 0) {
            QDir(folder).removeRecursively();
            folder.clear();
        }
    }
    ~RuntimeFolder()
    {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    // Empty when it could not be made.
    QString path() const { return folder; }
    QString filePath(const QString &name) const { return folder + QLatin1Char('/') + name; }

    // A subfolder only its owner may enter.
    bool makePrivate(const QString &name) const
    {
        return !folder.isEmpty() && QDir(folder).mkpath(name)
            && QFile::setPermissions(filePath(name),
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The last `tail` bytes of each *.log in it, for a failure message.
    QString logs(qsizetype tail) const
    {
        QString all;
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!folder.isEmpty() && f.open(QIODevice::ReadOnly))
                all += QLatin1String("--- ") + name + QLatin1Char('\n')
                    + QString::fromLocal8Bit(f.readAll().right(tail));
        }
        return all;
    }

private:
    static void removeAbandoned(const QByteArray &prefix)
    {
        const QDir tmp(QStringLiteral("/tmp"));
        const QStringList names = tmp.entryList({QString::fromLatin1(prefix) + QLatin1Char('*')}, QDir::Dirs);
        for (const QString &name : names) {
            struct stat st = {};
            const QByteArray path = QFile::encodeName(tmp.filePath(name));
            const pid_t pid = pid_t(name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toInt());
            if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH && lstat(path.constData(), &st) == 0
                && S_ISDIR(st.st_mode) && (st.st_uid == geteuid() || geteuid() == 0))
                QDir(tmp.filePath(name)).removeRecursively();
        }
    }

    QString folder;
};

// Outside a desktop session (root in a console, CI, a chroot) there is no
// XDG_RUNTIME_DIR, and Qt and the libraries below it complain about that.
// Such a run gets a private one, made the way a session manager would
// (owned by us, mode 0700), set for this process and what it starts, and
// removed when the object goes; a usable one that is already set stays.
class PrivateRuntimeDir
{
public:
    PrivateRuntimeDir()
    {
        const QByteArray current = qgetenv("XDG_RUNTIME_DIR");
        struct stat st = {};
        if (!current.isEmpty() && stat(current.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
            && (st.st_mode & 077) == 0 && access(current.constData(), W_OK | X_OK) == 0)
            return;
        made = std::make_unique<RuntimeFolder>("test-runtime");
        if (made->path().isEmpty())
            qWarning("could not make a private XDG_RUNTIME_DIR below /tmp");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(made->path()));
    }

private:
    std::unique_ptr<RuntimeFolder> made;
};
