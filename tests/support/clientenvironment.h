#pragma once

// The environment a window-system test runs the program or a helper in.

#include <QProcessEnvironment>

// In a sanitized build: the Wayland client library keeps no frame pointers,
// and without the slow unwinder a leak's stack ends there, out of reach of
// the suppressions for the libraries above it.
inline QProcessEnvironment withSlowUnwinder(QProcessEnvironment env)
{
    const QString asan = QStringLiteral("ASAN_OPTIONS");
    if (env.contains(asan))
        env.insert(asan, env.value(asan) + QStringLiteral(":fast_unwind_on_malloc=0"));
    return env;
}

// As the program runs outside a test, and with the slow unwinder. QtTest
// marks its own process as a test (QT_QTESTLIB_RUNNING) and children
// inherit the mark; newer Qt Wayland clients then deliver expose events
// synchronously and attach a buffer of their own, which they leak.
inline QProcessEnvironment asProgramRuns(QProcessEnvironment env)
{
    env.remove(QStringLiteral("QT_QTESTLIB_RUNNING"));
    return withSlowUnwinder(env);
}

// The test's own environment less everything that names a window system or
// a scale, and the user's input method: the case then says which servers
// the client sees.
inline QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "XAUTHORITY", "QT_SCALE_FACTOR", "QT_IM_MODULE"})
        env.remove(QLatin1String(name));
    return asProgramRuns(env);
}
