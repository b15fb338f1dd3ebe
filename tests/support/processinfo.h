#pragma once

// What the kernel says of a process under /proc, read afresh at each call.
// A process that is gone, or a file that cannot be read, gives -1 or
// nothing: a test compares, the reader never fails it.

#include <QByteArray>
#include <QList>
#include <QString>

class ProcessInfo
{
public:
    // 0: this process.
    explicit ProcessInfo(qint64 pid = 0);

    // Resident memory (VmRSS), in kB.
    qint64 residentKb() const;
    int openFiles() const;
    int threads() const;
    // Threads whose name (comm) is `name`.
    int threadsNamed(const QByteArray &name) const;
    // Each thread's name, scheduler state and where in the kernel it waits:
    // what a failure message needs to tell a process stuck on its way out
    // from one that was never asked to go.
    QString threadStates() const;
    // The files mapped into it (/proc/PID/maps), libraries included.
    QByteArray mappedFiles() const;

    // From /proc/PID/stat; an empty state once the process is gone.
    struct Stat
    {
        QByteArray state; // R, S, D, Z, X, ...
        qint64 parent = -1;
        qint64 group = -1;
    };
    Stat stat() const;

    // The processes whose parent is `pid`, zombies included: a child it has
    // not reaped is still left.
    static QList<qint64> childrenOf(qint64 pid);
    // The live (not zombie) processes in process group `leader`.
    static QList<qint64> groupMembers(qint64 leader);

private:
    QString file(const QString &name) const;

    QString dir; // /proc/PID or /proc/self
};
