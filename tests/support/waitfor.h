#pragma once

// Waits on another program (a window manager, a compositor, a server) with
// a bound that only catches a hang, then checks. Unlike QTRY_*, a wait that
// fails is not waited out a second time to report how long would have done:
// with bounds of tens of seconds that would run into Qt Test's watchdog,
// which ends the whole test program.
#include <QTest>

#define VERIFY_WITHIN(expr, ms)                                                                                        \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return bool(expr); }, ms);                                                               \
        QVERIFY2(expr, "still false after " #ms " ms");                                                                \
    } while (false)

#define COMPARE_WITHIN(actual, expected, ms)                                                                           \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ms);                                                   \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)
