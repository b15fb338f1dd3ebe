#pragma once

// Real sound servers for tests: PulseAudio, or PipeWire with WirePlumber and
// its PulseAudio service, each with a null sink "s", in a private runtime
// folder with private sockets, started and ended by process id. Each keeps
// the volumes of streams as a desktop session's does (PulseAudio's
// module-stream-restore, WirePlumber's own), in a private home. A recorder
// reads what reaches the sink from its monitor.
// Helpers return a result (and say why on failure); none of them fails the
// test itself.

#include "commandrunner.h"
#include "runtimefolder.h"
#include "scopedprocess.h"
#include "sessionbus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

class SoundServer
{
public:
    enum class Kind { PulseAudio, PipeWire };

    static Kind kindFromName(const QByteArray &name) { return name == "pipewire" ? Kind::PipeWire : Kind::PulseAudio; }

    // The programs this kind needs that are not installed, for a skip.
    static QStringList missingPrograms(Kind kind)
    {
        const QStringList needed = kind == Kind::PulseAudio
            ? QStringList{"pulseaudio", "dbus-daemon", "pactl", "parec", "paplay"}
            : QStringList{"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl", "parec", "paplay"};
        QStringList missing;
        for (const QString &program : needed) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                missing << program;
        }
        return missing;
    }

    explicit SoundServer(Kind kind)
        : kind(kind)
    {
        dir.makePrivate("runtime");
        dir.makePrivate("home");
    }

    ~SoundServer() { stop(); }

    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    QString runtimeDir() const { return dir.filePath("runtime"); }
    QString home() const { return dir.filePath("home"); }
    QString socket() const { return runtimeDir() + "/pulse/native"; }
    QString pulseServer() const { return "unix:" + socket(); }

    // What a client of this server (and the server itself) runs with: no
    // way to any other sound server or session bus.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("HOME", home());
        env.insert("PULSE_SERVER", pulseServer());
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtimeDir() + "/bus");
        env.insert("PIPEWIRE_RUNTIME_DIR", runtimeDir());
        env.remove("XDG_CONFIG_HOME");
        env.remove("PULSE_COOKIE");
        env.remove("PIPEWIRE_REMOTE");
        return env;
    }

    bool isRunning() const { return !processes.empty(); }

    // Starts the server and waits until it takes clients and the null sink
    // is the default one.
    bool start(QString *why)
    {
        stop();
        QFile::remove(socket());
        // A session bus, as a desktop has one: WirePlumber gives up without
        // it, and the program's toolkit asks it for desktop settings.
        if (startSessionBus(prepare("dbus-daemon"), runtimeDir() + "/bus", BusServices::OnRequest).isEmpty()) {
            *why = "the session bus did not start\n" + QString::fromLocal8Bit(log());
            return false;
        }
        if (kind == Kind::PulseAudio) {
            if (!launch("pulseaudio",
                        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                         "--log-target=stderr", "-L", "module-native-protocol-unix socket=" + socket(), "-L",
                         "module-null-sink sink_name=s", "-L", "module-stream-restore"},
                        why))
                return false;
            return waitFor(
                [this] {
                    return pactl({"list", "short", "sinks"}).contains("\ts\t");
                },
                "PulseAudio with the null sink", why);
        }
        if (!launch("pipewire", {}, why)
            || !waitFor([this] { return QFile::exists(runtimeDir() + "/pipewire-0"); }, "PipeWire", why)
            || !launch("wireplumber", {}, why) || !launch("pipewire-pulse", {}, why)
            || !waitFor([this] { return pactl({"info"}).contains("PipeWire"); }, "pipewire-pulse", why))
            return false;
        if (pactl({"load-module", "module-null-sink", "sink_name=s"}).isEmpty()
            || !waitFor(
                [this] {
                    pactl({"set-default-sink", "s"});
                    return pactl({"info"}).contains("Default Sink: s\n");
                },
                "the null sink as the default one", why))
            return false;
        return true;
    }

    // Ends every process it started, by process id.
    void stop()
    {
        for (auto it = processes.rbegin(); it != processes.rend(); ++it)
            (*it)->stop();
        processes.clear();
    }

    // Freezes (or thaws) the process that speaks the PulseAudio protocol:
    // a server that hangs.
    bool pause() { return signalServer(SIGSTOP); }
    bool resume() { return signalServer(SIGCONT); }

    // What the servers printed, for a failure message.
    QByteArray log() const { return dir.logs(2000).toLocal8Bit(); }

    QString pactl(const QStringList &args) const
    {
        const CommandResult result = runCommand(QStringLiteral("pactl"), args, environment());
        if (!result.ok)
            return {};
        return result.out.isEmpty() ? QStringLiteral("\n") : QString::fromLocal8Bit(result.out);
    }

private:
    // A server with its output in PROGRAM.log, set up and not yet started.
    ScopedProcess &prepare(const QString &program)
    {
        processes.push_back(std::make_unique<ScopedProcess>());
        ScopedProcess &p = *processes.back();
        p.setProcessEnvironment(environment());
        p.setStandardOutputFile(dir.filePath(program + ".log"), QIODevice::Append);
        p.setStandardErrorFile(dir.filePath(program + ".log"), QIODevice::Append);
        return p;
    }

    bool launch(const QString &program, const QStringList &args, QString *why)
    {
        ScopedProcess &p = prepare(program);
        p.start(program, args);
        if (!p.waitForStarted(10000)) {
            *why = program + " could not be started: " + p.errorString();
            processes.pop_back();
            return false;
        }
        return true;
    }

    template<typename Ready>
    bool waitFor(Ready ready, const QString &what, QString *why)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ready()) {
            for (const auto &p : processes) {
                if (p->state() == QProcess::NotRunning) {
                    *why = p->program() + " ended while waiting for " + what + "\n" + QString::fromLocal8Bit(log());
                    return false;
                }
            }
            if (clock.elapsed() > 20000) {
                *why = "no " + what + " within 20 s\n" + QString::fromLocal8Bit(log());
                return false;
            }
            QTest::qWait(50);
        }
        return true;
    }

    bool signalServer(int signal)
    {
        if (processes.empty())
            return false;
        // The last one started: pulseaudio itself, or pipewire-pulse.
        const QProcess &p = *processes.back();
        return ::kill(pid_t(p.processId()), signal) == 0;
    }

    Kind kind;
    RuntimeFolder dir{"sound"};
    std::vector<std::unique_ptr<ScopedProcess>> processes;
};

// What reaches the null sink, read from its monitor as 16-bit mono samples
// at 44.1 kHz.
class SinkRecording
{
public:
    explicit SinkRecording(const SoundServer &server)
        : server(server)
    {
        // It writes out what it holds when interrupted.
        parec.setStopSignal(SIGINT);
    }

    ~SinkRecording() { stop(); }

    SinkRecording(const SinkRecording &) = delete;
    SinkRecording &operator=(const SinkRecording &) = delete;

    // Starts recording and waits until the server feeds the recorder.
    bool start(QString *why)
    {
        parec.setProcessEnvironment(server.environment());
        parec.setStandardOutputFile(file.fileName());
        parec.start("parec",
                    {"--latency-msec=20", "-d", "s.monitor", "--raw", "--format=s16le", "--rate=44100",
                     "--channels=1"});
        if (!parec.waitForStarted(10000)) {
            *why = "parec could not be started: " + parec.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (server.pactl({"list", "short", "source-outputs"}).trimmed().isEmpty()) {
            if (parec.state() == QProcess::NotRunning || clock.elapsed() > 20000) {
                *why = "parec did not start recording: " + QString::fromLocal8Bit(parec.readAllStandardError());
                return false;
            }
            QTest::qWait(50);
        }
        return true;
    }

    // What the recorder has written out so far (it holds back a little).
    QList<qint16> soFar() const { return samplesOf(file.fileName()); }

    // Ends the recorder.
    QList<qint16> stop()
    {
        parec.stop();
        return samplesOf(file.fileName());
    }

private:
    static QList<qint16> samplesOf(const QString &path)
    {
        QFile f(path);
        QList<qint16> samples;
        if (!f.open(QIODevice::ReadOnly))
            return samples;
        const QByteArray bytes = f.readAll();
        samples.resize(bytes.size() / 2);
        if (!samples.isEmpty())
            memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
        return samples;
    }

    const SoundServer &server;
    QTemporaryDir dir;
    QFile file{dir.filePath("sink.raw")};
    ScopedProcess parec;
};

// From the first to the last sample louder than the threshold, in seconds:
// how long a sound lasted; 0 for silence.
inline double loudSeconds(const QList<qint16> &samples, int rate, int threshold = 300)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (qAbs(int(samples.at(i))) > threshold) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? 0.0 : double(last - first + 1) / rate;
}
