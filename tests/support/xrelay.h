#pragma once

// A relay in front of a real X server, on an X display of its own, that
// holds back the server's first reply on each connection (the answer to the
// connection setup): for a time, or until the test releases it. So a test
// sees a slow server answer when it wants, and sees each connection come.
// It runs on a thread of its own, which ends with the object.

#include <QList>
#include <QString>

#include <mutex>
#include <thread>

class XRelay
{
public:
    static constexpr int untilReleased = -1;

    // `holds`: how long the first reply is held on the first connection, the
    // second, ...; the last one counts for every later connection.
    XRelay(const QString &serverDisplay, QList<int> holds);
    ~XRelay();

    XRelay(const XRelay &) = delete;
    XRelay &operator=(const XRelay &) = delete;

    // Starts relaying; returns its display (":N"), or an empty string.
    QString start();

    // Lets every reply held until released go, now and from now on.
    void release();

    // Connections taken so far, and how many of them had their first reply
    // passed on.
    int connections();
    int answered();

private:
    struct Link;

    int connectServer() const;
    // Whether the held reply may go now; else how long until it may.
    bool due(const Link &link, int *waitMs);
    void run();

    const int server;
    QList<int> holdsMs;
    QString name;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::thread worker;
    std::mutex lock;
    bool released = false;
    int taken = 0;
    int forwarded = 0;
};
