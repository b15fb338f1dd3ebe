#pragma once

// What every test program has: its main() below, and the caption and sound
// name the tests expect (programnames.h).
#include "application.h"
#include "programnames.h"
#include "runtimefolder.h"

#include <QTest>

// Like QTEST_MAIN, but with the program's application object, so error
// boxes carry the program's title, and with a usable runtime folder.
#define VESKER_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        PrivateRuntimeDir runtimeDir;                                                                                  \
        TApplication app(argc, argv);                                                                                  \
        app.setTitle(QStringLiteral("Vesker Timer"));                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
