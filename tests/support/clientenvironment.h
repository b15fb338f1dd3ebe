#pragma once

// The environment a window-system test runs the program or a helper in.

#include <QProcessEnvironment>

// In a sanitized build: the Wayland client library keeps no frame pointers,
// and without the slow unwinder a leak's stack ends there, out of reach of
// the suppressions for the libraries above it.
QProcessEnvironment withSlowUnwinder(QProcessEnvironment env);

// As the program runs outside a test, and with the slow unwinder. QtTest
// marks its own process as a test (QT_QTESTLIB_RUNNING) and children
// inherit the mark; newer Qt Wayland clients then deliver expose events
// synchronously and attach a buffer of their own, which they leak.
QProcessEnvironment asProgramRuns(QProcessEnvironment env);

// The test's own environment less everything that names a window system or
// a scale, and the user's input method: the case then says which servers
// the client sees.
QProcessEnvironment cleanEnvironment();
