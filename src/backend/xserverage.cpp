#include "xserverage.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What /proc/PID/NAME holds, up to 4 KiB.
QByteArray procFile(pid_t pid, const char *name)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(pid), name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// When the process started, in clock ticks since boot, or -1.
qint64 startTicks(pid_t pid)
{
    // "pid (name) state ppid ...": the start time is the 20th field after
    // the name, which may hold anything but a last ')'.
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype name = stat.lastIndexOf(')');
    const QList<QByteArray> fields = name < 0 ? QList<QByteArray>() : stat.mid(name + 2).split(' ');
    bool ok = false;
    const qint64 ticks = fields.size() > 19 ? fields[19].toLongLong(&ok) : -1;
    return ok && ticks >= 0 ? ticks : -1;
}

// The process and its children, from each of its threads' list.
QList<pid_t> withChildren(pid_t pid)
{
    QList<pid_t> found = {pid};
    char tasks[64];
    std::snprintf(tasks, sizeof tasks, "/proc/%d/task", int(pid));
    DIR *dir = opendir(tasks);
    if (!dir)
        return found;
    while (dirent *task = readdir(dir)) {
        if (task->d_name[0] == '.' || found.size() > 256)
            continue;
        const QByteArray children = procFile(pid, ("task/" + QByteArray(task->d_name) + "/children").constData());
        for (const QByteArray &child : children.split(' ')) {
            if (child.toInt() > 0)
                found << pid_t(child.toInt());
        }
    }
    closedir(dir);
    return found;
}

} // namespace

qint64 Backend::xServerAgeMs(int socket)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0)
        return -1;
    qint64 started = -1;
    for (const pid_t pid : withChildren(peer.pid)) {
        const qint64 ticks = startTicks(pid);
        if (ticks >= 0 && procFile(pid, "comm").startsWith('X') && ticks > started)
            started = ticks;
    }
    timespec now = {};
    const long hertz = sysconf(_SC_CLK_TCK);
    if (started < 0 || hertz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    return qMax<qint64>(0, qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - started * 1000 / hertz);
}
