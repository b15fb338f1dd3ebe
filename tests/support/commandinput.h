#pragma once

// The input and output of the helper programs the tests drive: commands on
// standard input, one a line, and reports on standard output, one a line,
// each sent at once.
#include <QByteArray>
#include <QSocketNotifier>

#include <functional>

void report(const QByteArray &line);

// Hands each command, trimmed, to `handle` as its line is complete; the end
// of input quits the application.
class CommandInput
{
public:
    explicit CommandInput(std::function<void(const QByteArray &)> handle);

private:
    QSocketNotifier notifier;
    QByteArray pending;
};
