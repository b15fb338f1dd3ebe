#pragma once

#include "application.h"
#include "runtimefolder.h"

#include <QByteArray>
#include <QFile>
#include <QTest>

#include <memory>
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

// Like QTEST_MAIN, but with the program's application object, so error
// boxes carry the program's title, and with a usable runtime folder.
#define VESKER_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        PrivateRuntimeDir runtimeDir;                                                                                  \
        TApplication app(argc, argv);                                                                                  \
        app.setTitle(QStringLiteral("Vesker Timer"));                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
