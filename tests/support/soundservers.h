#pragma once

// Real sound servers for tests: PulseAudio, or PipeWire with WirePlumber and
// its PulseAudio service, each with a null sink "s", in a private runtime
// folder with private sockets, started and ended by process id. Each keeps
// the volumes of streams as a desktop session's does (PulseAudio's
// module-stream-restore, WirePlumber's own), in a private home. A recorder
// reads what reaches the sink from its monitor.
// Helpers return a result (and say why on failure); none of them fails the
// test itself.

#include "runtimefolder.h"
#include "scopedprocess.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class SoundServer
{
public:
    enum class Kind { PulseAudio, PipeWire };

    static Kind kindFromName(const QByteArray &name) { return name == "pipewire" ? Kind::PipeWire : Kind::PulseAudio; }
    // The kind VESKER_SOUND_SERVER names (pulseaudio or pipewire).
    static Kind kindFromEnvironment();

    // The programs this kind needs, for requirePrograms().
    static QStringList programs(Kind kind);

    // A server of the kind VESKER_SOUND_SERVER names, not yet started, whose
    // only client this process is from now on, as environment() makes
    // another.
    static std::unique_ptr<SoundServer> forThisProcess();

    explicit SoundServer(Kind kind);
    ~SoundServer();

    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    QString runtimeDir() const { return dir.filePath("runtime"); }
    QString home() const { return dir.filePath("home"); }
    QString socket() const { return runtimeDir() + "/pulse/native"; }
    QString pulseServer() const { return "unix:" + socket(); }

    // What a client of this server (and the server itself) runs with: no
    // way to any other sound server or session bus.
    QProcessEnvironment environment() const;

    bool isRunning() const { return !processes.empty(); }

    // Starts the server and waits until it takes clients and the null sink
    // is the default one.
    bool start(QString *why);
    // The same unless it runs; what it started is ended again on failure,
    // and whyNotRunning() says why.
    bool ensureRunning();
    QString whyNotRunning() const { return startFailure; }

    // Ends every process it started, by process id.
    void stop();

    // Freezes (or thaws) the process that speaks the PulseAudio protocol:
    // a server that hangs.
    bool pause();
    bool resume();

    // What the servers printed, for a failure message.
    QByteArray log() const { return dir.logs(2000).toLocal8Bit(); }

    // What pactl printed ("\n" for nothing), or empty when it failed.
    QString pactl(const QStringList &args) const;

private:
    // A server with its output in PROGRAM.log, set up and not yet started.
    ScopedProcess &prepare(const QString &program);
    bool launch(const QString &program, const QStringList &args, QString *why);
    bool waitFor(const std::function<bool()> &ready, const QString &what, QString *why);
    bool signalServer(int signal);

    Kind kind;
    QString startFailure;
    RuntimeFolder dir{"sound"};
    std::vector<std::unique_ptr<ScopedProcess>> processes;
};

// What reaches the null sink, read from its monitor as 16-bit mono samples
// at 44.1 kHz.
class SinkRecording
{
public:
    explicit SinkRecording(const SoundServer &server);
    ~SinkRecording();

    SinkRecording(const SinkRecording &) = delete;
    SinkRecording &operator=(const SinkRecording &) = delete;

    // Starts recording and waits until the server feeds the recorder.
    bool start(QString *why);

    // What the recorder has written out so far (it holds back a little).
    QList<qint16> soFar() const;

    // Ends the recorder.
    QList<qint16> stop();

private:
    const SoundServer &server;
    QTemporaryDir dir;
    QFile file{dir.filePath("sink.raw")};
    ScopedProcess parec;
};

// From the first to the last sample louder than the threshold, in seconds:
// how long a sound lasted; 0 for silence.
double loudSeconds(const QList<qint16> &samples, int rate, int threshold = 300);
// The same of the first channel of a WAV file; 0 when it cannot be read.
double loudSeconds(const QString &wavFile);
