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

// `env` less what names the caller's window system, its scale, the user's
// input method and a launch in progress: the case then says which servers a
// client or server sees. The one list of them; a desktop session takes the
// caller's session identity out on top (desktopsession.h).
QProcessEnvironment withoutCallersDisplay(QProcessEnvironment env);

// The test's own environment so, as the program runs outside a test.
QProcessEnvironment cleanEnvironment();
