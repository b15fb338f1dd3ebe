/*
 * The functions here take a process environment by value, change that copy and return it, so they
 * can be nested. A clean environment is the system's own, first stripped of display settings, then
 * of the QtTest mark, then given the unwinder option.
 */
#include "clientenvironment.h"

QProcessEnvironment withSlowUnwinder(QProcessEnvironment env)
{
    const QString asan = QStringLiteral("ASAN_OPTIONS");
    // Options are joined by colons, so detect_leaks=1 becomes
    // detect_leaks=1:fast_unwind_on_malloc=0. Without the variable nothing is added.
    if (env.contains(asan))
        env.insert(asan, env.value(asan) + QStringLiteral(":fast_unwind_on_malloc=0"));
    return env;
}

QProcessEnvironment asProgramRuns(QProcessEnvironment env)
{
    env.remove(QStringLiteral("QT_QTESTLIB_RUNNING"));
    return withSlowUnwinder(env);
}

QProcessEnvironment withoutCallersDisplay(QProcessEnvironment env)
{
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM",
          "QT_WAYLAND_SHELL_INTEGRATION", "GDK_BACKEND", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "GDK_SCALE", "GDK_DPI_SCALE",
          "QT_IM_MODULE", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"})
        env.remove(QLatin1String(name));
    return env;
}

QProcessEnvironment cleanEnvironment()
{
    return asProgramRuns(withoutCallersDisplay(QProcessEnvironment::systemEnvironment()));
}
