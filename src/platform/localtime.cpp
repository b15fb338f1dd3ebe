/*
 * Fills a SYSTEMTIME from the system clock, or from a replacement source while one is installed.
 */
#include "localtime.h"
#include "testhooks.h"

#include <QDateTime>

namespace {
Platform::Testing::LocalTimeSource &source()
{
    static Platform::Testing::LocalTimeSource current;
    return current;
}
}

void Platform::Testing::setLocalTimeSource(LocalTimeSource newSource)
{
    source() = std::move(newSource);
}

void GetLocalTime(SYSTEMTIME *time)
{
    if (source()) {
        *time = source()();
        return;
    }
    // One reading serves both date and time, so midnight cannot fall between them.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    time->wYear = std::uint16_t(d.year());
    time->wMonth = std::uint16_t(d.month());
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday's 7 into 0 and keeps Saturday's
    // 6.
    time->wDayOfWeek = std::uint16_t(d.dayOfWeek() % 7);
    time->wDay = std::uint16_t(d.day());
    time->wHour = std::uint16_t(t.hour());
    time->wMinute = std::uint16_t(t.minute());
    time->wSecond = std::uint16_t(t.second());
    time->wMilliseconds = std::uint16_t(t.msec());
}
