/*
 * Looks up each program by name and joins the ones not found into one skip message; a name given
 * twice appears once.
 */
#include "requireprograms.h"

#include "commandrunner.h"

QString requirePrograms(const QStringList &programs)
{
    QStringList missing;
    for (const QString &program : programs) {
        if (!haveProgram(qPrintable(program)) && !missing.contains(program))
            missing << program;
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("not installed: ") + missing.join(QLatin1String(", "))
        + QLatin1String(" (scripts/install-deps.sh test)");
}
