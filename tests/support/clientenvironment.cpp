#include "clientenvironment.h"

QProcessEnvironment withSlowUnwinder(QProcessEnvironment env)
{
    const QString asan = QStringLiteral("ASAN_OPTIONS");
    if (env.contains(asan))
        env.insert(asan, env.value(asan) + QStringLiteral(":fast_unwind_on_malloc=0"));
    return env;
}

QProcessEnvironment asProgramRuns(QProcessEnvironment env)
{
    env.remove(QStringLiteral("QT_QTESTLIB_RUNNING"));
    return withSlowUnwinder(env);
}

QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "XAUTHORITY", "QT_SCALE_FACTOR", "QT_IM_MODULE"})
        env.remove(QLatin1String(name));
    return asProgramRuns(env);
}
