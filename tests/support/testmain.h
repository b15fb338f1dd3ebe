#pragma once

// What every test program has: its main() below, and the caption and sound
// name the tests expect (programnames.h).
#include "application.h"
#include "programnames.h"
#include "runtimefolder.h"

#include <QTest>

// The program's application object, so error boxes carry the program's
// title, made once the process has a usable runtime folder.
class TestApplication
{
public:
    TestApplication(int &argc, char **argv);

private:
    PrivateRuntimeDir runtimeDir;
    TApplication app;
};

// Like QTEST_MAIN, but with the program's application object.
#define VESKER_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestApplication app(argc, argv);                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
