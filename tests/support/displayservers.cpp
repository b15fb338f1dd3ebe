#include "displayservers.h"

#include "commandrunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int waitingClientsAt(const QByteArray &path)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    // Num RefCount Protocol Flags Type St Inode Path; Flags 00010000 marks
    // the listening socket.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 8 && fields[7] == path && fields[3] != "00010000")
            ++count;
    }
    return count;
}

Compositor::Compositor(Kind k, int scale, int transform)
    : kind(k),
      outputScale(scale),
      outputTransform(transform)
      // sway refuses to run as root; it runs as nobody then.
      ,
      asRoot(geteuid() == 0),
      runtime("display", asRoot && k == Sway ? uid_t(65534) : uid_t(-1), asRoot && k == Sway ? gid_t(65534) : gid_t(-1))
{
}

bool Compositor::start()
{
    if (runtime.path().isEmpty())
        return false;
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("HOME", runtime.path());
    if (kind == Sway) {
        const QString config = runtime.path() + QLatin1String("/config");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("xwayland disable\nfocus_on_window_activation urgent\n");
        file.write(QByteArray("output * scale ") + QByteArray::number(outputScale) + '\n');
        if (outputTransform != 0)
            file.write(QByteArray("output * transform ") + QByteArray::number(outputTransform) + '\n');
        file.close();
        env.insert("WLR_BACKENDS", "headless");
        env.insert("WLR_RENDERER", "pixman");
        env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        process.setProcessEnvironment(env);
        if (asRoot) {
            if (chown(QFile::encodeName(config).constData(), 65534, 65534) != 0)
                return false;
            process.setChildSetup([] {
                if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(127);
            });
        }
        process.start(QStringLiteral("sway"), {"-c", config});
    } else {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("weston"),
                      {"--backend=headless-backend.so", "--socket=vesker-test", "--idle-time=0", "--no-config"});
    }
    if (!process.waitForStarted(10000))
        return false;
    // Ready once its sockets are there (and for sway, its IPC answers).
    return QTest::qWaitFor(
               [this] {
                   if (process.state() == QProcess::NotRunning)
                       return true;
                   const QDir dir(runtime.path());
                   for (const QString &entry : dir.entryList(QDir::System)) {
                       if (entry.startsWith(QLatin1String(kind == Sway ? "wayland-" : "vesker-test"))
                           && !entry.endsWith(QLatin1String(".lock")))
                           waylandSocket = dir.filePath(entry);
                       if (entry.startsWith(QLatin1String("sway-ipc.")))
                           ipcSocket = dir.filePath(entry);
                   }
                   if (waylandSocket.isEmpty())
                       return false;
                   return kind == Weston || (!ipcSocket.isEmpty() && swaymsg({"-t", "get_version"}, nullptr));
               },
               30000)
        && process.state() == QProcess::Running;
}

bool Compositor::swaymsg(const QStringList &args, QByteArray *out) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SWAYSOCK", ipcSocket);
    const CommandResult result = runCommand(QStringLiteral("swaymsg"), args, env);
    if (result.ok && out)
        *out = result.out;
    return result.ok;
}

int Compositor::waitingClients() const
{
    return waylandSocket.isEmpty() ? 0 : waitingClientsAt(QFile::encodeName(waylandSocket));
}

Compositor::View Compositor::view(const QString &title) const
{
    QByteArray tree;
    if (!swaymsg({"-t", "get_tree", "--raw"}, &tree))
        return {};
    return findView(QJsonDocument::fromJson(tree).object(), title);
}

Compositor::View Compositor::findView(const QJsonObject &node, const QString &title, bool floating)
{
    if (node.value("name").toString() == title && node.contains("pid")) {
        const QJsonObject content = node.value("window_rect").toObject();
        const QJsonObject whole = node.value("rect").toObject();
        return {true,
                node.value("focused").toBool(),
                node.value("urgent").toBool(),
                node.value("pid").toInteger(),
                floating,
                QSize(content.value("width").toInt(), content.value("height").toInt()),
                QRect(whole.value("x").toInt(), whole.value("y").toInt(), whole.value("width").toInt(),
                      whole.value("height").toInt())};
    }
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            const View found = findView(child.toObject(), title, qstrcmp(children, "floating_nodes") == 0);
            if (found.found)
                return found;
        }
    }
    return {};
}

SilentSocket::~SilentSocket()
{
    if (fd >= 0)
        close(fd);
    if (!file.isEmpty())
        unlink(file.constData());
}

QString SilentSocket::listenAsXDisplay()
{
    for (int number = 7000 + int(getpid() % 1000); number < 9000; ++number) {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (listenOn(path, true))
            return QStringLiteral(":%1").arg(number);
    }
    return {};
}

bool SilentSocket::listenAt(const QString &path)
{
    if (!listenOn(QFile::encodeName(path), false))
        return false;
    file = QFile::encodeName(path);
    return true;
}

bool SilentSocket::listenOn(const QByteArray &path, bool abstract)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (size_t(path.size()) + offset >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(path.size()));
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    if (bind(s, reinterpret_cast<const sockaddr *>(&address), length) != 0 || listen(s, 64) != 0) {
        close(s);
        return false;
    }
    if (fd >= 0)
        close(fd);
    fd = s;
    return true;
}

namespace {
// What bound() gives where the system has no such address (no IPv6).
constexpr int unsupported = -2;

// A socket bound to the address, or -1, or `unsupported`.
int bound(int family, const sockaddr *address, socklen_t length)
{
    const int s = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return errno == EAFNOSUPPORT ? unsupported : -1;
    if (bind(s, address, length) != 0) {
        const int error = errno;
        close(s);
        return error == EADDRNOTAVAIL ? unsupported : -1;
    }
    return s;
}

int abstractSocket(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
    return bound(AF_UNIX, reinterpret_cast<const sockaddr *>(&address),
                 socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(path.size())));
}

int tcpSocket(int family, int port)
{
    if (family == AF_INET) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return bound(family, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(std::uint16_t(port));
    address.sin6_addr = in6addr_loopback;
    return bound(family, reinterpret_cast<const sockaddr *>(&address), sizeof address);
}
}

VacantXDisplay::VacantXDisplay()
{
    for (int number = 3000 + int(getpid() % 2000); number < 59000 && name.isEmpty(); number += 7) {
        const QByteArray file = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (QFile::exists(QString::fromLatin1(file)) || !hold(abstractSocket(file)))
            continue;
        if (hold(tcpSocket(AF_INET, 6000 + number)) && hold(tcpSocket(AF_INET6, 6000 + number), true))
            name = QStringLiteral(":%1").arg(number);
        else
            release();
    }
}

bool VacantXDisplay::hold(int fd, bool mayLack)
{
    if (fd == unsupported)
        return mayLack;
    if (fd < 0)
        return false;
    held << fd;
    return true;
}

void VacantXDisplay::release()
{
    for (const int fd : std::as_const(held))
        close(fd);
    held.clear();
}

SilentXServer::SilentXServer(Kind kind)
{
    if (kind == Socket) {
        name = socket.listenAsXDisplay();
    } else if (!server.start().isEmpty() && ::kill(pid_t(server.pid()), SIGSTOP) == 0) {
        name = server.display();
    }
}

int SilentXServer::waitingClients() const
{
    const QByteArray file = "/tmp/.X11-unix/X" + name.mid(1).toLatin1();
    return server.pid() > 0 ? waitingClientsAt(file) + waitingClientsAt('@' + file) : 0;
}

void SilentXServer::resume()
{
    if (server.pid() > 0)
        ::kill(pid_t(server.pid()), SIGCONT);
}
