// Plays what the command line asks for through the real PlaySoundA, then
// waits until the sound has ended. It prints nothing itself, so anything on
// its stdout or stderr came from the sound layer or a library below it.
// What Qt says while the probe's own application object starts is about the
// environment the probe was given (a plain "C" locale, say), not about
// sound: that goes to REPORT.startup instead.
//   tst_playsound_probe REPORT FLAGS PATH [FLAGS PATH ...]
// FLAGS in hex. Each request is made once the sound thread has carried out
// the one before. REPORT receives one line per request, "<result> <started>
// <nanoseconds blocked> <open files>", written once the sound thread has
// carried it out (started: whether that started a sound; open files: the
// probe's descriptors then), and then "ended" (or "still playing" after
// 30 s).
// VESKER_PROBE_WAIT_MS (default 30000) bounds the wait for each request;
// one not carried out by then reports started 0.
// VESKER_PROBE_VERSIONS=DIR: before the n-th request (from 0), the file
// DIR/n, where there is one, is renamed onto that request's path: a sound
// file that changes between requests, each version another file.

#include "playsound.h"
#include "processinfo.h"
#include "testhooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtCore/qtestsupport_core.h>

#include <cstdio>

namespace {
QByteArray startupMessages;

void holdStartupMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    startupMessages += text.toLocal8Bit() + '\n';
}
}

int main(int argc, char *argv[])
{
    const QtMessageHandler standard = qInstallMessageHandler(holdStartupMessage);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(standard);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.size() % 2)
        return 2;

    QFile report(args.at(1));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 3;
    QFile startup(args.at(1) + QLatin1String(".startup"));
    if (!startup.open(QIODevice::WriteOnly) || startup.write(startupMessages) != startupMessages.size())
        return 3;
    startup.close();

    const int wait = qEnvironmentVariableIsSet("VESKER_PROBE_WAIT_MS")
        ? qEnvironmentVariableIntValue("VESKER_PROBE_WAIT_MS")
        : 30000;
    const QByteArray versions = qgetenv("VESKER_PROBE_VERSIONS");
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        const unsigned flags = args.at(i).toUInt(nullptr, 16);
        const QByteArray path = args.at(i + 1).toLocal8Bit();
        if (!versions.isEmpty()) {
            const QByteArray version = versions + '/' + QByteArray::number((i - 2) / 2);
            if (QFile::exists(QFile::decodeName(version)) && std::rename(version.constData(), path.constData()) != 0)
                return 4;
        }
        const unsigned long long doneBefore = Platform::Testing::soundProgress().done;
        QElapsedTimer clock;
        clock.start();
        const bool accepted = PlaySoundA(path.constData(), nullptr, flags);
        const qint64 blocked = clock.nsecsElapsed();
        const bool carriedOut = QTest::qWaitFor([] { return !Platform::Testing::soundProgress().busy; }, wait);
        const Platform::Testing::SoundProgress progress = Platform::Testing::soundProgress();
        const bool started = carriedOut && progress.done > doneBefore && progress.lastStarted;
        const int openFiles = ProcessInfo().openFiles();
        report.write(QByteArray::number(accepted) + ' ' + QByteArray::number(started) + ' '
                     + QByteArray::number(blocked) + ' ' + QByteArray::number(openFiles) + '\n');
    }

    const bool ended = QTest::qWaitFor([] { return !Platform::Testing::isSoundPlaying(); }, 30000);
    report.write(ended ? "ended\n" : "still playing\n");
    return 0;
}
