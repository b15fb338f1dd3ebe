// Runs a command as a desktop session runs its programs, outside one: a
// private runtime folder where none is usable, a private session bus and,
// with --x11, a private Xvfb (with --wm, openbox on it too). The servers are
// ended by their process ids once the command ends; its exit status is this
// program's (128 plus the signal that ended it).
//   testsession [--x11 | --wm] command [args...]
// The test programs' own servers come from the same headers.
#include "runtimefolder.h"
#include "scopedprocess.h"
#include "sessionbus.h"
#include "xserver.h"

#include <QCoreApplication>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t commandPid = 0;

// A signal that would end this program goes to the command instead, which
// then ends, and the servers with it.
void forward(int signal)
{
    if (commandPid > 0)
        ::kill(pid_t(commandPid), signal);
}

int fail(const QString &why)
{
    fprintf(stderr, "testsession: %s\n", qPrintable(why));
    return 1;
}

// Runs the command as a child that ends should this program die, and
// gives its wait status (-1: it could not be started).
int runToEnd(char **argv)
{
    const int forwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (const int signal : forwarded)
        sigaddset(&blocked, signal);
    // Held back until the child's id is known, so that none is lost.
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    struct sigaction action = {};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    for (const int signal : forwarded)
        sigaction(signal, &action, nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        execvp(argv[0], argv);
        fprintf(stderr, "testsession: cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    if (pid < 0)
        return -1;
    commandPid = pid;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    commandPid = 0;
    return status;
}
}

int main(int argc, char **argv)
{
    int first = 1;
    bool x11 = false;
    bool wm = false;
    if (argc > first && (strcmp(argv[first], "--x11") == 0 || strcmp(argv[first], "--wm") == 0)) {
        x11 = true;
        wm = strcmp(argv[first], "--wm") == 0;
        ++first;
    }
    if (first >= argc)
        return fail(QStringLiteral("usage: testsession [--x11 | --wm] command [args...]"));
    // Qt sees none of the command's arguments.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);

    const PrivateRuntimeDir runtime;
    XServer xserver;
    ScopedProcess windowManager;
    if (x11) {
        const QString display = xserver.start();
        if (display.isEmpty())
            return fail(QStringLiteral("Xvfb did not start: ") + xserver.log());
        qputenv("DISPLAY", display.toLocal8Bit());
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (wm) {
        windowManager.setProcessChannelMode(QProcess::MergedChannels);
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!windowManager.waitForStarted(10000)
            || !QTest::qWaitFor([&] { return windowManager.state() != QProcess::Running || windowManagerRunning(env); },
                                20000)
            || windowManager.state() != QProcess::Running)
            return fail(QStringLiteral("openbox did not start"));
    }
    const RuntimeFolder busFolder("bus");
    ScopedProcess bus;
    bus.setProcessChannelMode(QProcess::MergedChannels);
    bus.setStandardOutputFile(busFolder.filePath(QStringLiteral("bus.log")));
    const QString address = busFolder.path().isEmpty()
        ? QString()
        : startSessionBus(bus, busFolder.filePath(QStringLiteral("bus")), BusServices::None);
    if (address.isEmpty())
        return fail(QStringLiteral("the session bus did not start:\n") + busFolder.logs(4000));
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());

    const int status = runToEnd(argv + first);
    // The bus, then the window manager, then the X server it runs on.
    bus.stop();
    windowManager.stop();
    xserver.stop();
    if (status < 0)
        return fail(QStringLiteral("cannot start the command"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
