#pragma once

#include "platform/application.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Outside a desktop session (root in a console, CI, a chroot) there is no
// XDG_RUNTIME_DIR, and Qt and the libraries below it complain about that in
// every test. Such a run gets a private one, made the way a session manager
// would (owned by us, mode 0700) and removed at exit; a usable one that is
// already set stays as it is.
class PrivateRuntimeDir
{
public:
    PrivateRuntimeDir()
    {
        const QByteArray current = qgetenv("XDG_RUNTIME_DIR");
        struct stat st = {};
        if (!current.isEmpty() && stat(current.constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == geteuid() && (st.st_mode & 077) == 0 && access(current.constData(), W_OK | X_OK) == 0)
            return;
        const QByteArray tmp = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        removeStale(QString::fromLocal8Bit(tmp));
        QByteArray pattern = tmp + "/vesker-test-runtime-" + QByteArray::number(getpid()) + "-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            qWarning("could not make a private XDG_RUNTIME_DIR under %s", tmp.constData());
            return;
        }
        made = QString::fromLocal8Bit(pattern);
        qputenv("XDG_RUNTIME_DIR", pattern);
    }

    ~PrivateRuntimeDir()
    {
        if (!made.isEmpty())
            QDir(made).removeRecursively();
    }

    PrivateRuntimeDir(const PrivateRuntimeDir &) = delete;
    PrivateRuntimeDir &operator=(const PrivateRuntimeDir &) = delete;

private:
    // A test program that crashed left its folder behind; the process id in
    // the name tells whether its owner still runs.
    static void removeStale(const QString &tmp)
    {
        const QDir dir(tmp);
        const QStringList names = dir.entryList({QStringLiteral("vesker-test-runtime-*")}, QDir::Dirs);
        for (const QString &name : names) {
            struct stat st = {};
            const QByteArray path = QFile::encodeName(dir.filePath(name));
            const pid_t pid = pid_t(name.section(QLatin1Char('-'), 3, 3).toInt());
            if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH && lstat(path.constData(), &st) == 0
                && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
                QDir(dir.filePath(name)).removeRecursively();
        }
    }

    QString made;
};

// Like QTEST_MAIN, but with the program's application object, so error
// boxes carry the program's title, and with a usable runtime folder.
#define VESKER_TEST_MAIN(TestObject)                                                \
    int main(int argc, char *argv[])                                                \
    {                                                                               \
        PrivateRuntimeDir runtimeDir;                                               \
        TApplication app(argc, argv);                                               \
        app.setTitle(QStringLiteral("Vesker Timer"));                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                  \
        TestObject tc;                                                              \
        return QTest::qExec(&tc, argc, argv);                                       \
    }
