#pragma once

// A test that needs programs a machine may lack skips without them, and
// says which ones it lacks.

#include <QString>
#include <QStringList>
#include <QTest>

// Empty when every one of `programs` is on PATH; else what the skip says:
// the missing ones, and how to get them.
QString requirePrograms(const QStringList &programs);

// Skips the test function unless the programs are there. A macro, as QSKIP
// ends only the function it is written in.
#define REQUIRE_PROGRAMS(...)                                                                                          \
    do {                                                                                                               \
        if (const QString missing_ = requirePrograms({__VA_ARGS__}); !missing_.isEmpty())                              \
            QSKIP(qPrintable(missing_));                                                                               \
    } while (false)
