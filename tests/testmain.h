#pragma once

#include "platform/application.h"

#include <QByteArray>
#include <QDir>
#include <QTest>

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
        QByteArray pattern = tmp + "/vesker-test-runtime-XXXXXX";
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
