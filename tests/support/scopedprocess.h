#pragma once

// A process a test starts and that ends with it: when the object goes it is
// ended by its process id (the stop signal, then SIGKILL if it lingers),
// and when the test process dies the kernel ends it too. A server that
// starts children of its own (XWayland, bus-activated services) runs in a
// process group of its own, and the whole group goes with it.

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <unistd.h>

class ScopedProcess : public QProcess
{
public:
    enum class Group { Shared, Own };

    explicit ScopedProcess(Group group = Group::Shared)
        : group(group)
    {
        const pid_t parent = getpid();
        setChildProcessModifier([this, parent] {
            if (this->group == Group::Own)
                setpgid(0, 0);
            if (childSetup)
                childSetup();
            // After the set-up: a change of user clears the death signal.
            // A leader gets SIGTERM, so that it can end its own children.
            if (prctl(PR_SET_PDEATHSIG, this->group == Group::Own ? SIGTERM : SIGKILL) != 0
                || getppid() != parent) // the test process died meanwhile
                _exit(127);
        });
        // Kept: once the process has ended, processId() says 0, and its
        // group may still be there.
        connect(this, &QProcess::started, this, [this] { startedPid = pid_t(processId()); });
    }

    ~ScopedProcess() override { stop(); }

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
    void stop()
    {
        const pid_t pid = startedPid;
        startedPid = 0;
        if (pid <= 0)
            return;
        if (state() != QProcess::NotRunning) {
            ::kill(pid, SIGCONT);
            ::kill(pid, stopSignal);
            if (!waitForFinished(10000)) {
                ::kill(group == Group::Own ? -pid : pid, SIGKILL);
                waitForFinished(5000);
            }
        }
        if (group == Group::Own && !QTest::qWaitFor([pid] { return groupMembers(pid).isEmpty(); }, 5000))
            ::kill(-pid, SIGKILL);
    }

    // The id it was started with, also once it has ended (and its group's);
    // 0 before it starts and after stop().
    pid_t startedProcessId() const { return startedPid; }

    // Live (not zombie) processes in process group `leader`.
    static QList<qint64> groupMembers(pid_t leader)
    {
        QList<qint64> members;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile stat(QLatin1String("/proc/") + entry + QLatin1String("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // pid (comm) state ppid pgrp ...; comm may hold spaces and ')'.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields[0] != "Z" && fields[0] != "X" && fields[2].toLongLong() == leader)
                members << pid;
        }
        return members;
    }

private:
    const Group group;
    pid_t startedPid = 0;
    int stopSignal = SIGTERM;
    std::function<void()> childSetup;
};
