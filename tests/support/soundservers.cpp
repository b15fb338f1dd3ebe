/*
 * Runs a private sound server as a list of child processes in start order: the session bus first,
 * the process that speaks the PulseAudio protocol last. Starting, freezing and ending all rely on
 * that order, and a list that is not empty counts as a running server. Each step waits until the
 * one before it answers, since a started process is not yet a ready one. A recorder captures the
 * null sink's monitor to a raw file, and the samples read back from it can be measured for how
 * long they are loud.
 */
#include "soundservers.h"

#include "commandrunner.h"
#include "sessionbus.h"
#include "wavfile.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <cstring>

SoundServer::Kind SoundServer::kindFromEnvironment()
{
    return kindFromName(qgetenv("VESKER_SOUND_SERVER"));
}

QStringList SoundServer::programs(Kind kind)
{
    return kind == Kind::PulseAudio
        ? QStringList{"pulseaudio", "dbus-daemon", "pactl", "parec", "paplay"}
        : QStringList{"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl", "parec", "paplay"};
}

SoundServer::SoundServer(Kind kind)
    : kind(kind)
{
    dir.makePrivate("runtime");
    dir.makePrivate("home");
}

SoundServer::~SoundServer()
{
    stop();
}

QProcessEnvironment SoundServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    env.insert("HOME", home());
    env.insert("PULSE_SERVER", pulseServer());
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtimeDir() + "/bus");
    env.insert("PIPEWIRE_RUNTIME_DIR", runtimeDir());
    // Left in place, these would take precedence over the private home and runtime folder and lead
    // a client to the user's own settings, cookie or server.
    env.remove("XDG_CONFIG_HOME");
    env.remove("PULSE_COOKIE");
    env.remove("PIPEWIRE_REMOTE");
    return env;
}

std::unique_ptr<SoundServer> SoundServer::forThisProcess()
{
    auto server = std::make_unique<SoundServer>(kindFromEnvironment());
    const QProcessEnvironment env = server->environment();
    // Written into this process's own environment, so that libraries used here and programs
    // started from here find the private server. Nothing puts the old values back when the server
    // goes.
    for (const char *name : {"XDG_RUNTIME_DIR", "HOME", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"})
        qputenv(name, env.value(name).toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("PULSE_COOKIE");
    return server;
}

bool SoundServer::start(QString *why)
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
        // -n skips the default script, so just the modules listed here are loaded. The idle time
        // of -1 keeps the server up while it has no clients.
        if (!launch("pulseaudio",
                    {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                     "--log-target=stderr", "-L", "module-native-protocol-unix socket=" + socket(), "-L",
                     "module-null-sink sink_name=s", "-L", "module-stream-restore"},
                    why))
            return false;
        return waitFor(
            [this] {
                // The tabs make this match the whole name column, so a sink that merely has an s
                // in its name does not count.
                return pactl({"list", "short", "sinks"}).contains("\ts\t");
            },
            "PulseAudio with the null sink", why);
    }
    // WirePlumber and pipewire-pulse are clients of PipeWire, so its socket must exist before they
    // start. pipewire-pulse comes last because signalServer() picks the last process.
    if (!launch("pipewire", {}, why)
        || !waitFor([this] { return QFile::exists(runtimeDir() + "/pipewire-0"); }, "PipeWire", why)
        || !launch("wireplumber", {}, why) || !launch("pipewire-pulse", {}, why)
        || !waitFor([this] { return pactl({"info"}).contains("PipeWire"); }, "pipewire-pulse", why))
        return false;
    // Empty means that pactl failed; success gives at least a newline.
    if (pactl({"load-module", "module-null-sink", "sink_name=s"}).isEmpty()
        || !waitFor(
            [this] {
                // Asked again on each round until the server reports the sink as its default,
                // since a single request may come too early to take hold.
                pactl({"set-default-sink", "s"});
                return pactl({"info"}).contains("Default Sink: s\n");
            },
            "the null sink as the default one", why))
        return false;
    return true;
}

bool SoundServer::ensureRunning()
{
    startFailure.clear();
    if (isRunning() || start(&startFailure))
        return true;
    // A start that failed halfway leaves earlier processes in the list, and isRunning() would take
    // them for a running server on the next call.
    stop();
    return false;
}

void SoundServer::stop()
{
    // Backwards, so that clients end before what they depend on: pipewire-pulse, WirePlumber,
    // PipeWire, then the bus.
    for (auto it = processes.rbegin(); it != processes.rend(); ++it)
        (*it)->stop();
    processes.clear();
}

bool SoundServer::pause()
{
    // A frozen server still counts as running and can be ended as usual, because
    // ScopedProcess::stop() thaws it first.
    return signalServer(SIGSTOP);
}

bool SoundServer::resume()
{
    return signalServer(SIGCONT);
}

QString SoundServer::pactl(const QStringList &args) const
{
    const CommandResult result = runCommand(QStringLiteral("pactl"), args, environment());
    if (!result.ok)
        return {};
    return result.out.isEmpty() ? QStringLiteral("\n") : QString::fromLocal8Bit(result.out);
}

ScopedProcess &SoundServer::prepare(const QString &program)
{
    // Held by pointer, so the returned reference stays good when the list grows.
    processes.push_back(std::make_unique<ScopedProcess>());
    ScopedProcess &p = *processes.back();
    p.setProcessEnvironment(environment());
    // Both streams append to one file, so a restart keeps what the earlier run printed.
    p.setStandardOutputFile(dir.filePath(program + ".log"), QIODevice::Append);
    p.setStandardErrorFile(dir.filePath(program + ".log"), QIODevice::Append);
    return p;
}

bool SoundServer::launch(const QString &program, const QStringList &args, QString *why)
{
    ScopedProcess &p = prepare(program);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *why = program + " could not be started: " + p.errorString();
        // A program that never ran must not stay last in the list, where signalServer() would pick
        // it.
        processes.pop_back();
        return false;
    }
    return true;
}

bool SoundServer::waitFor(const std::function<bool()> &ready, const QString &what, QString *why)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        // One ended process is enough to give up, as the others cannot become ready without it;
        // its log says more than a timeout would.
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
        // Runs the event loop meanwhile, which lets QProcess notice that a child has ended.
        QTest::qWait(50);
    }
    return true;
}

bool SoundServer::signalServer(int signal)
{
    if (processes.empty())
        return false;
    // The last one started: pulseaudio itself, or pipewire-pulse.
    const QProcess &p = *processes.back();
    return ::kill(pid_t(p.processId()), signal) == 0;
}

namespace {
QList<qint16> samplesOf(const QString &path)
{
    QFile f(path);
    QList<qint16> samples;
    if (!f.open(QIODevice::ReadOnly))
        return samples;
    const QByteArray bytes = f.readAll();
    // A recorder caught in the middle of a write can leave half a sample, which is dropped: 5
    // bytes give 2 samples.
    samples.resize(bytes.size() / 2);
    if (!samples.isEmpty())
        memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}
}

SinkRecording::SinkRecording(const SoundServer &server)
    : server(server)
{
    // It writes out what it holds when interrupted.
    parec.setStopSignal(SIGINT);
}

SinkRecording::~SinkRecording()
{
    stop();
}

bool SinkRecording::start(QString *why)
{
    parec.setProcessEnvironment(server.environment());
    parec.setStandardOutputFile(file.fileName());
    parec.start("parec",
                {"--latency-msec=20", "-d", "s.monitor", "--raw", "--format=s16le", "--rate=44100", "--channels=1"});
    if (!parec.waitForStarted(10000)) {
        *why = "parec could not be started: " + parec.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // A running parec is not yet a connected one. A sound played before the server lists its
    // stream would be missing from the recording.
    while (server.pactl({"list", "short", "source-outputs"}).trimmed().isEmpty()) {
        if (parec.state() == QProcess::NotRunning || clock.elapsed() > 20000) {
            *why = "parec did not start recording: " + QString::fromLocal8Bit(parec.readAllStandardError());
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

QList<qint16> SinkRecording::soFar() const
{
    return samplesOf(file.fileName());
}

QList<qint16> SinkRecording::stop()
{
    // The file is read after the recorder has ended, as it writes out the rest on SIGINT.
    parec.stop();
    return samplesOf(file.fileName());
}

double loudSeconds(const QList<qint16> &samples, int rate, int threshold)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // Widened to int first, because -32768 has no positive counterpart in 16 bits.
        if (qAbs(int(samples.at(i))) > threshold) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Both ends count, and so do quiet stretches between them: first 4410 and last 48509 at 44100
    // Hz make 44100 samples, or 1.0 s.
    return first < 0 ? 0.0 : double(last - first + 1) / rate;
}

double loudSeconds(const QString &wavFile)
{
    const WavFile wav = WavFile::read(wavFile);
    return wav.rate > 0 ? loudSeconds(wav.firstChannel(), wav.rate) : 0.0;
}
