#pragma once

// The input and output of the helper programs the tests drive: commands on
// standard input, one a line, and reports on standard output, one a line,
// each sent at once.
#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <functional>
#include <unistd.h>

inline void report(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Hands each command, trimmed, to `handle` as its line is complete; the end
// of input quits the application.
class CommandInput
{
public:
    explicit CommandInput(std::function<void(const QByteArray &)> handle)
        : notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&notifier, &QSocketNotifier::activated, [this, handle = std::move(handle)] {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                QCoreApplication::quit();
                return;
            }
            pending.append(buffer, n);
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray command = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                handle(command);
            }
        });
    }

private:
    QSocketNotifier notifier;
    QByteArray pending;
};
