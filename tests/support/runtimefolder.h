#pragma once

// A folder only its owner may enter, as a session's runtime folder is, for
// the sockets, homes and logs of the servers a test starts. Always below
// /tmp: Unix socket paths are short, and an unprivileged server must reach
// it whatever TMPDIR says. Its name carries the test process's id, so that
// one left by a test that crashed is removed by the next one.

#include <QString>

#include <memory>
#include <sys/types.h>

class RuntimeFolder
{
public:
    // /tmp/vesker-KIND-PID-XXXXXX, handed to `owner` when given.
    explicit RuntimeFolder(const char *kind, uid_t owner = uid_t(-1), gid_t group = gid_t(-1));
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    // Empty when it could not be made.
    QString path() const { return folder; }
    QString filePath(const QString &name) const { return folder + QLatin1Char('/') + name; }

    // A subfolder only its owner may enter.
    bool makePrivate(const QString &name) const;

    // The last `tail` bytes of each *.log in it, for a failure message.
    QString logs(qsizetype tail) const;

private:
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
    PrivateRuntimeDir();
    ~PrivateRuntimeDir();

private:
    std::unique_ptr<RuntimeFolder> made;
};
