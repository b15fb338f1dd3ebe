#pragma once

// A process a test starts and that ends with it: when the object goes it is
// ended by its process id (the stop signal, then SIGKILL if it lingers),
// and when the test process dies the kernel ends it too. A server that
// starts children of its own (XWayland, bus-activated services) runs in a
// process group of its own, and the whole group goes with it.

#include <QList>
#include <QProcess>

#include <csignal>
#include <functional>
#include <sys/types.h>

class ScopedProcess : public QProcess
{
public:
    enum class Group { Shared, Own };

    explicit ScopedProcess(Group group = Group::Shared);
    ~ScopedProcess() override;

    ScopedProcess(const ScopedProcess &) = delete;
    ScopedProcess &operator=(const ScopedProcess &) = delete;

    // Runs in the child before the program, e.g. to change its user; it
    // may only _exit() on failure.
    void setChildSetup(std::function<void()> setup) { childSetup = std::move(setup); }

    // The signal stop() asks the process to end with: a recorder that
    // writes out what it holds on SIGINT wants that one.
    void setStopSignal(int signal) { stopSignal = signal; }

    // Ends it by its process id: thawed (it may have been stopped), the stop
    // signal, ten seconds, then SIGKILL. A group's leader is asked alone
    // first (a compositor ends its XWayland and removes its lock files),
    // then whatever of the group outlives it goes too.
    void stop();

    // The id it was started with, also once it has ended (and its group's);
    // 0 before it starts and after stop().
    pid_t startedProcessId() const { return startedPid; }

    // Live (not zombie) processes in process group `leader`.
    static QList<qint64> groupMembers(pid_t leader);

private:
    const Group group;
    pid_t startedPid = 0;
    int stopSignal = SIGTERM;
    std::function<void()> childSetup;
};
