#pragma once

// The start the window tests' helper programs share: the program's own
// application and window as its main() makes them (title, form), silent,
// since what a helper is watched for is its window and what it reports
// (commandinput.h).
#include "application.h"

class HelperProgram
{
public:
    HelperProgram(int &argc, char **argv);
    // The window goes before the application.
    ~HelperProgram();
    HelperProgram(const HelperProgram &) = delete;
    HelperProgram &operator=(const HelperProgram &) = delete;

    // The program's window (Main), made and shown as at the program's start.
    void showWindow();

private:
    TApplication app;
};

// Runs the event loop until the helper's input ends, "ready" reported once
// it runs.
int execReady();
