#pragma once

#include <QString>
#include <exception>

// The error type that handlers and start-up raise; its message is what the
// exception display shows.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message)
        : Message(message),
          utf8(message.toUtf8())
    {
    }
    const char *what() const noexcept override { return utf8.constData(); }

    QString Message;

private:
    QByteArray utf8;
};
