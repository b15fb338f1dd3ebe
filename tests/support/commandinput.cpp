/*
 * Turns readable standard input into whole lines for a callback, driven by the Qt event loop, and
 * prints replies.
 */
#include "commandinput.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

void report(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    // Output to a pipe is buffered in blocks, so an unflushed line would leave the reader waiting.
    std::fflush(stdout);
}

CommandInput::CommandInput(std::function<void(const QByteArray &)> handle)
    : notifier(STDIN_FILENO, QSocketNotifier::Read)
{
    QObject::connect(&notifier, &QSocketNotifier::activated, [this, handle = std::move(handle)] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        // One read can end inside a line: "ab\ncd" hands over "ab" and keeps "cd" for later.
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            handle(command);
        }
    });
}
