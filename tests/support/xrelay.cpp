/*
 * Passes bytes between X clients and a real X server, keeping back the start of what the server
 * sends on each connection. start() listens under a free display number and starts a thread in
 * run(), which polls a wake pipe, the listener and both ends of each link. Client bytes pass at
 * once; server bytes collect in the link until due() lets them go, then later ones pass straight
 * through. Other threads reach the worker through mutex-guarded state and single letters in the
 * pipe.
 */
#include "xrelay.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The name starts after a zero byte, which marks a Linux abstract socket, and the length counts
// only the bytes used: for 9000, the family field, that zero byte and 20 characters.
socklen_t abstractAddress(int number, sockaddr_un *address)
{
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, path.constData(), size_t(path.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(path.size()));
}

bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // test program. A short write goes round again with the rest.
        const ssize_t n = send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}
}

struct XRelay::Link
{
    int client = -1;
    int server = -1;
    int holdMs = 0;
    bool holding = true; // the first reply is not passed on yet
    bool replyIn = false;
    Clock::time_point replyAt;
    QByteArray held;
    ~Link()
    {
        for (int fd : {client, server}) {
            if (fd >= 0)
                close(fd);
        }
    }
};

XRelay::XRelay(const QString &serverDisplay, QList<int> holds)
    : server(serverDisplay.mid(1).toInt()),
      holdsMs(holds)
{
    // run() falls back on the last entry, so the list must have one; 0 adds no delay.
    if (holdsMs.isEmpty())
        holdsMs << 0;
}

XRelay::~XRelay()
{
    if (worker.joinable()) {
        // The worker polls these descriptors, so it has to end before they are closed below.
        [[maybe_unused]] const ssize_t n = write(wake[1], "q", 1);
        worker.join();
    }
    for (int fd : {listener, wake[0], wake[1]}) {
        if (fd >= 0)
            close(fd);
    }
}

QString XRelay::start()
{
    if (pipe2(wake, O_CLOEXEC) != 0)
        return {};
    // Starting from the process id makes clashes between parallel tests rarer: pid 4242 tries 9242
    // first, then the next numbers up to 10999 until one can be bound.
    for (int number = 9000 + int(getpid() % 1000); number < 11000 && listener < 0; ++number) {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        const socklen_t length = abstractAddress(number, &address);
        if (s >= 0 && bind(s, reinterpret_cast<const sockaddr *>(&address), length) == 0 && listen(s, 64) == 0) {
            listener = s;
            name = QStringLiteral(":%1").arg(number);
        } else if (s >= 0) {
            close(s);
        }
    }
    if (listener < 0)
        return {};
    worker = std::thread([this] { run(); });
    return name;
}

void XRelay::release()
{
    {
        // Set before the byte is written, so that the woken worker finds the flag when it asks
        // due() again.
        const std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    [[maybe_unused]] const ssize_t n = write(wake[1], "r", 1);
}

int XRelay::connections()
{
    const std::lock_guard<std::mutex> guard(lock);
    return taken;
}

int XRelay::answered()
{
    const std::lock_guard<std::mutex> guard(lock);
    return forwarded;
}

int XRelay::connectServer() const
{
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    const socklen_t length = abstractAddress(server, &address);
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr *>(&address), length) == 0)
        return s;
    // No abstract socket: the file.
    sockaddr_un file = {};
    file.sun_family = AF_UNIX;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(server);
    std::memcpy(file.sun_path, path.constData(), size_t(path.size()));
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr *>(&file), sizeof file) == 0)
        return s;
    if (s >= 0)
        close(s);
    return -1;
}

bool XRelay::due(const Link &link, int *waitMs)
{
    if (!link.replyIn)
        return false;
    if (link.holdMs == untilReleased) {
        // waitMs stays as it is here, since release() ends the poll itself.
        const std::lock_guard<std::mutex> guard(lock);
        return released;
    }
    // The time left is cut to whole milliseconds, so one is added to keep poll from waking early:
    // 2.7 ms gives 2 and a wait of 3.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          link.replyAt + std::chrono::milliseconds(link.holdMs) - Clock::now())
                          .count();
    if (left <= 0)
        return true;
    *waitMs = std::min(*waitMs, int(left) + 1);
    return false;
}

void XRelay::run()
{
    std::vector<std::unique_ptr<Link>> links;
    for (;;) {
        int waitMs = 60000;
        for (auto &link : links) {
            if (link->holding && due(*link, &waitMs)) {
                link->holding = false;
                if (!sendAll(link->client, link->held.constData(), link->held.size()))
                    link->client = (close(link->client), -1);
                const std::lock_guard<std::mutex> guard(lock);
                ++forwarded;
            }
        }
        // Dropping a link closes the end that is still open, which passes the hang-up on to the
        // other side.
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [](const auto &link) { return link->client < 0 || link->server < 0; }),
                    links.end());
        std::vector<pollfd> fds = {{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        for (auto &link : links) {
            fds.push_back({link->client, POLLIN, 0});
            fds.push_back({link->server, POLLIN, 0});
        }
        // A connection accepted below has no entry in fds yet, so this round's loop must stop at
        // the links that were polled.
        const size_t polled = links.size();
        if (poll(fds.data(), fds.size(), waitMs) < 0)
            continue;
        if (fds[0].revents) {
            char command = 0;
            // An 'r' needs no action of its own: the next round asks due() again.
            if (read(wake[0], &command, 1) != 1 || command == 'q')
                return;
        }
        if (fds[1].revents & POLLIN) {
            auto link = std::make_unique<Link>();
            link->client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            link->server = connectServer();
            const std::lock_guard<std::mutex> guard(lock);
            // With holds {0, 500} the third connection finds taken at 2, past the end, and gets
            // 500.
            link->holdMs = holdsMs.value(taken, holdsMs.constLast());
            ++taken;
            links.push_back(std::move(link));
        }
        for (size_t k = 0; k < polled; ++k) {
            Link &link = *links[k];
            const pollfd &fromClient = fds[2 + 2 * k];
            const pollfd &fromServer = fds[3 + 2 * k];
            char buffer[65536];
            if (fromClient.revents) {
                const ssize_t n = read(link.client, buffer, sizeof buffer);
                if (n <= 0 || !sendAll(link.server, buffer, n))
                    link.client = (close(link.client), -1);
            }
            if (fromServer.revents && link.client >= 0) {
                const ssize_t n = read(link.server, buffer, sizeof buffer);
                if (n <= 0) {
                    link.server = (close(link.server), -1);
                } else if (link.holding) {
                    // The hold counts from the first bytes; later ones join the buffer without
                    // moving that time, so their order is kept.
                    if (!link.replyIn)
                        link.replyAt = Clock::now();
                    link.replyIn = true;
                    link.held.append(buffer, n);
                } else if (!sendAll(link.client, buffer, n)) {
                    link.client = (close(link.client), -1);
                }
            }
        }
    }
}
