/*
 * Reads a process's files under /proc and turns their text into numbers, names and states. An
 * object holds just the folder's path, so two calls may see the process at different moments. The
 * searches for children and group members walk the numbered folders of /proc, parse each one's
 * stat and keep the pids that pass a test. Whatever vanishes midway reads as empty.
 */
#include "processinfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>

namespace {
// Files under /proc report no size, so they are read whole; trimmed.
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The last ')' ends the name, whatever the name holds. For "12 (a) b) S 1 12" the rest after ") "
// splits into S, 1 and 12: state, parent and group.
ProcessInfo::Stat parseStat(const QByteArray &line)
{
    // "pid (comm) state ppid pgrp ...": comm may hold spaces and ')'.
    const qsizetype end = line.lastIndexOf(')');
    // An unreadable file arrives here as an empty line and gives the default Stat: empty state,
    // parent and group -1.
    if (end < 0)
        return {};
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    if (fields.size() < 3)
        return {};
    return {fields[0], fields[1].toLongLong(), fields[2].toLongLong()};
}

// The processes whose stat passes `keep`, zombies too if asked for.
QList<qint64> processesWhere(bool zombies, const std::function<bool(const ProcessInfo::Stat &)> &keep)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Folders such as /proc/sys are no process.
        if (!number)
            continue;
        const ProcessInfo::Stat stat = ProcessInfo(pid).stat();
        const bool dead = stat.state == "Z" || stat.state == "X";
        // A process can end between the listing and this read; its empty state drops it even when
        // zombies are asked for.
        if (!stat.state.isEmpty() && (zombies || !dead) && keep(stat))
            found << pid;
    }
    return found;
}
}

ProcessInfo::ProcessInfo(qint64 pid)
    : dir(pid > 0 ? QStringLiteral("/proc/%1").arg(pid) : QStringLiteral("/proc/self"))
{
}

QString ProcessInfo::file(const QString &name) const
{
    return dir + QLatin1Char('/') + name;
}

qint64 ProcessInfo::residentKb() const
{
    for (const QByteArray &line : readProcFile(file(QStringLiteral("status"))).split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // "VmRSS:    1234 kB" becomes "VmRSS: 1234 kB", so the second field is 1234. A zombie
            // has no such line and ends at the -1 below.
            const QList<QByteArray> fields = line.simplified().split(' ');
            bool ok = false;
            const qint64 kb = fields.size() >= 2 ? fields[1].toLongLong(&ok) : -1;
            return ok ? kb : -1;
        }
    }
    return -1;
}

int ProcessInfo::openFiles() const
{
    const QDir fds(file(QStringLiteral("fd")));
    if (!fds.exists())
        return -1;
    // Descriptors of sockets and pipes are links to no real path, which Qt lists only with
    // QDir::System.
    return int(fds.entryList(QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size());
}

int ProcessInfo::threads() const
{
    const QDir tasks(file(QStringLiteral("task")));
    return tasks.exists() ? int(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()) : -1;
}

int ProcessInfo::threadsNamed(const QByteArray &name) const
{
    int count = 0;
    QDirIterator tasks(file(QStringLiteral("task")), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        // The kernel cuts a thread's name to 15 bytes, so a longer name matches nothing.
        if (readProcFile(tasks.next() + QLatin1String("/comm")) == name)
            ++count;
    }
    return count;
}

QString ProcessInfo::threadStates() const
{
    QStringList states;
    QDirIterator tasks(file(QStringLiteral("task")), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        const QString task = tasks.next();
        const QByteArray stat = readProcFile(task + QLatin1String("/stat"));
        // For a thread already gone stat is empty, the search gives -1, and mid(1, 1) of nothing
        // stays empty.
        const QByteArray state = stat.mid(stat.lastIndexOf(')') + 2, 1);
        states << QString::fromLocal8Bit(readProcFile(task + QLatin1String("/comm")) + ' ' + state + ' '
                                         + readProcFile(task + QLatin1String("/wchan")));
    }
    return states.join(QStringLiteral("; "));
}

QByteArray ProcessInfo::mappedFiles() const
{
    return readProcFile(file(QStringLiteral("maps")));
}

ProcessInfo::Stat ProcessInfo::stat() const
{
    return parseStat(readProcFile(file(QStringLiteral("stat"))));
}

QList<qint64> ProcessInfo::childrenOf(qint64 pid)
{
    return processesWhere(true, [pid](const Stat &stat) { return stat.parent == pid; });
}

QList<qint64> ProcessInfo::groupMembers(qint64 leader)
{
    return processesWhere(false, [leader](const Stat &stat) { return stat.group == leader; });
}
