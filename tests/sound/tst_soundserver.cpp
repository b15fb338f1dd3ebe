// The end-of-set chime against real sound servers, started here on private
// sockets: it reaches the server's null sink, a server started late is used
// at the next chime, and a server that hangs never holds up the window. It
// is the program's own sound there: named as the program in the mixers, not
// silenced with the system sounds, and at the volume the user gave it.
// VESKER_SOUND_SERVER picks the server (pulseaudio or pipewire);
// CANBERRA_DRIVER the way there (pulse, or alsa routed to the server).

#include "formfixture.h"
#include "processinfo.h"
#include "requireprograms.h"
#include "scopedprocess.h"
#include "soundservers.h"
#include "testmain.h"
#include "waitfor.h"
#include "wavfile.h"
#include "windowfocus.h"
#include "xtools.h"

#include "playsound.h"
#include "soundpath.h"
#include "testhooks.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {
const char *const chimePath = chimeFormPath;

// The streams that play on the server now: ours, since the recorder's is a
// source output.
int sinkInputs(const SoundServer &server)
{
    const QString out = server.pactl({"list", "short", "sink-inputs"});
    return out.isEmpty() ? -1 : int(out.split(u'\n', Qt::SkipEmptyParts).size());
}

// The same streams as a mixer reads them: index, mute, volume, properties.
QJsonArray playingStreams(const SoundServer &server)
{
    return QJsonDocument::fromJson(server.pactl({"--format=json", "list", "sink-inputs"}).toUtf8()).array();
}

int peakOf(const QList<qint16> &samples)
{
    int peak = 0;
    for (const qint16 sample : samples)
        peak = qMax(peak, qAbs(int(sample)));
    return peak;
}

// A value of the program's desktop entry, by which a desktop names it.
QString desktopEntryValue(const QString &key)
{
    QFile entry(QStringLiteral(VESKER_DESKTOP_ENTRY_FILE));
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : entry.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    }
    return {};
}

// Who plays the chime's file: this program's window (a click on the big
// display), the program started afresh, or another client with the role of
// the desktop's own event sounds (a system sound).
enum class Player { Window, FreshProgram, SystemSound };

QString playerName(Player player)
{
    switch (player) {
    case Player::Window:
        return QStringLiteral("the chime from the window");
    case Player::FreshProgram:
        return QStringLiteral("the chime from the program started afresh");
    case Player::SystemSound:
        return QStringLiteral("a system sound");
    }
    return {};
}

// What a user does to a playing stream in a mixer: a pactl command and its
// value, e.g. {"set-sink-input-mute", "1"}.
using MixerChange = QStringList;
}

Q_DECLARE_METATYPE(Player)

class TestSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void laterServerIsHeard();
    void chimeReachesSink();
    void restartBetweenChimes();
    void fifoThenRealFile();
    void requestMeetsPlayingChime();
    void soundsAreTheProgramsOwn_data();
    void soundsAreTheProgramsOwn();
    void settingStaysWithItsSounds_data();
    void settingStaysWithItsSounds();
    void restartsKeepResourcesBounded();
    void hangingServerKeepsWindowAnswering();
    void lateChimeIsDropped_data();
    void lateChimeIsDropped();
    void stuckEpisodesEachGetAFreshThread();
    void repairedFileIsHeard();
    void closingWithHangingServerExits();

private:
    bool ensureServer();
    // Plays the chime with a click on the big display and gives how long
    // the sound heard at the sink lasted; false (and a failed test) when
    // something on the way failed.
    bool clickChime(FormFixture &f, double *heardSeconds);

    // Plays a sound (the chime unless told) through PlaySoundA and waits
    // until the sound thread has carried it out.
    bool requestChime(const char *sound = chimePath, int timeoutMs = 20000);
    // The same, and gives how long the sound heard at the sink lasted,
    // from the request until the sound ended.
    bool requestAndHear(const char *sound, double *heardSeconds);
    // Whether all of the chime was heard (within a quarter of a second);
    // a failed test when not.
    bool heardWholeChime(double heardSeconds, const char *when = "") const;

    // Waits until a stream plays on the server and gives it as a mixer
    // reads it.
    bool waitForStream(QJsonObject *stream);

    // Plays the chime's file to its end and gives what reached the sink; the
    // changes are made to its stream while it plays, as in a mixer. False
    // (and a failed test) when something on the way failed.
    bool play(FormFixture &f, Player player, QList<qint16> *heard, const QList<MixerChange> &changes = {});

    std::unique_ptr<SoundServer> server;
    double chimeSeconds = 0; // how long our chime sounds, from the file
};

void TestSoundServer::initTestCase()
{
    const SoundServer::Kind kind = SoundServer::kindFromName(qgetenv("VESKER_SOUND_SERVER"));
    REQUIRE_PROGRAMS(SoundServer::programs(kind));
    server = std::make_unique<SoundServer>(kind);

    // This process is the client: it reaches this server only.
    const QProcessEnvironment env = server->environment();
    for (const char *name : {"XDG_RUNTIME_DIR", "HOME", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"})
        qputenv(name, env.value(name).toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("PULSE_COOKIE");

    const WavFile chime = WavFile::read(QFile::decodeName(Backend::soundFilePath(chimePath)));
    QVERIFY(chime.rate > 0);
    chimeSeconds = loudSeconds(chime.firstChannel(), chime.rate);
    QVERIFY2(chimeSeconds > 0.5, qPrintable(QString::number(chimeSeconds)));
}

bool TestSoundServer::ensureServer()
{
    if (server->isRunning())
        return true;
    QString why;
    if (server->start(&why))
        return true;
    server->stop();
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return false;
}

bool TestSoundServer::clickChime(FormFixture &f, double *heardSeconds)
{
    SinkRecording recording(*server);
    QString why;
    if (!recording.start(&why)) {
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return false;
    }
    QTest::mouseClick(f.window->STh, Qt::LeftButton);
    // Until the driver reports the end of the sound (or the request failed).
    if (!QTest::qWaitFor([] { return !Platform::Testing::isSoundPlaying(); }, 20000)) {
        QTest::qFail("the chime did not end within 20 s", __FILE__, __LINE__);
        return false;
    }
    *heardSeconds = loudSeconds(recording.stop(), 44100);
    return true;
}

bool TestSoundServer::heardWholeChime(double heardSeconds, const char *when) const
{
    if (qAbs(heardSeconds - chimeSeconds) < 0.25)
        return true;
    QTest::qFail(qPrintable(
                     QStringLiteral("heard %1 s of a %2 s chime%3").arg(heardSeconds).arg(chimeSeconds).arg(when)),
                 __FILE__, __LINE__);
    return false;
}

// The first request finds no server; one started after it is heard at the
// next. (Later in a run the first request meets the ended server of an
// earlier test: a restarted server.)
void TestSoundServer::laterServerIsHeard()
{
    server->stop();
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr);

    const unsigned long long before = Platform::Testing::soundProgress().done;
    QTest::mouseClick(f.window->STh, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::soundProgress().busy, 20000);
    QVERIFY(Platform::Testing::soundProgress().done > before);
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, false);

    if (!ensureServer())
        return;
    double heard = 0;
    if (!clickChime(f, &heard) || !heardWholeChime(heard))
        return;
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, true);
}

void TestSoundServer::chimeReachesSink()
{
    if (!ensureServer())
        return;
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr);
    double heard = 0;
    if (!clickChime(f, &heard) || !heardWholeChime(heard))
        return;
}

bool TestSoundServer::requestChime(const char *sound, int timeoutMs)
{
    const unsigned long long before = Platform::Testing::soundProgress().done;
    PlaySoundA(sound, nullptr, SND_FILENAME | SND_ASYNC);
    if (!QTest::qWaitFor(
            [before] {
                const Platform::Testing::SoundProgress p = Platform::Testing::soundProgress();
                return !p.busy && p.done > before;
            },
            timeoutMs)) {
        QTest::qFail(qPrintable(QStringLiteral("the sound thread did not carry out the request within %1 s")
                                    .arg(timeoutMs / 1000)),
                     __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool TestSoundServer::requestAndHear(const char *sound, double *heardSeconds)
{
    SinkRecording recording(*server);
    QString why;
    if (!recording.start(&why)) {
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return false;
    }
    if (!requestChime(sound))
        return false;
    if (!QTest::qWaitFor([] { return !Platform::Testing::isSoundPlaying(); }, 20000)) {
        QTest::qFail("the sound did not end within 20 s", __FILE__, __LINE__);
        return false;
    }
    *heardSeconds = loudSeconds(recording.stop(), 44100);
    return true;
}

// The server restarts between two chimes (as after an update, or a user
// who restarts it): the first chime after it is heard, in full.
void TestSoundServer::restartBetweenChimes()
{
    if (!ensureServer())
        return;
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr);
    double heard = 0;
    if (!clickChime(f, &heard))
        return;
    QVERIFY2(heard > 0, "no chime before the restart");

    server->stop();
    if (!ensureServer())
        return;
    if (!clickChime(f, &heard) || !heardWholeChime(heard, " after the restart"))
        return;
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, true);
}

// A FIFO in place of the sound file never holds up the sound thread: it
// gets the default sound, and the real file plays again at once after it.
void TestSoundServer::fifoThenRealFile()
{
    if (!ensureServer())
        return;
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr);
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(chimeFileName));
    QVERIFY(mkfifo(fifo.constData(), 0600) == 0);

    const unsigned long long before = Platform::Testing::soundProgress().done;
    PlaySoundA(fifo.constData(), nullptr, SND_FILENAME | SND_ASYNC);
    QTRY_VERIFY_WITH_TIMEOUT(Platform::Testing::soundProgress().done > before
                                 && !Platform::Testing::soundProgress().busy,
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::isSoundPlaying(), 20000);

    double heard = 0;
    if (!clickChime(f, &heard) || !heardWholeChime(heard))
        return;
}

// A request while our chime plays, on the server: the chime stops and
// starts again, and at most one stream of ours plays at any time.
void TestSoundServer::requestMeetsPlayingChime()
{
    if (qgetenv("CANBERRA_DRIVER") == "alsa")
        QSKIP("ALSA closes a cancelled stream on a thread of its own, a moment after the next opens");
    if (!ensureServer())
        return;
    Platform::Testing::setPlaySoundHandler(nullptr);
    SinkRecording recording(*server);
    QString why;
    QVERIFY2(recording.start(&why), qPrintable(why));
    QVERIFY(requestChime());
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, true);
    // Well into the chime, as the server plays it.
    QVERIFY2(QTest::qWaitFor([&recording] { return loudSeconds(recording.soFar(), 44100) > 0.3; }, 10000),
             "the chime was not heard");
    const double before = loudSeconds(recording.soFar(), 44100);

    PlaySoundA(chimePath, nullptr, SND_FILENAME | SND_ASYNC);
    int most = 0;
    const bool ended = QTest::qWaitFor(
        [&] {
            most = qMax(most, sinkInputs(*server));
            return !Platform::Testing::isSoundPlaying() && !Platform::Testing::soundProgress().busy;
        },
        20000);
    QVERIFY2(ended, "the sound did not end within 20 s");
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(*server), 0, 10000);
    const double total = loudSeconds(recording.stop(), 44100);
    QVERIFY2(most <= 1, qPrintable(QStringLiteral("%1 streams of ours played at once").arg(most)));

    const QString seen = QStringLiteral("heard %1 s, %2 s of it before the request; the chime lasts %3 s")
                             .arg(total)
                             .arg(before)
                             .arg(chimeSeconds);
    QVERIFY2(total > before + chimeSeconds - 0.25, qPrintable(seen));
}

bool TestSoundServer::waitForStream(QJsonObject *stream)
{
    QJsonArray streams;
    if (!QTest::qWaitFor(
            [&] {
                streams = playingStreams(*server);
                return !streams.isEmpty();
            },
            10000)) {
        QTest::qFail("no stream played on the server within 10 s", __FILE__, __LINE__);
        return false;
    }
    *stream = streams.first().toObject();
    return true;
}

bool TestSoundServer::play(FormFixture &f, Player player, QList<qint16> *heard, const QList<MixerChange> &changes)
{
    const auto fail = [](const QString &why) {
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return false;
    };
    SinkRecording recording(*server);
    QString why;
    if (!recording.start(&why))
        return fail(why);

    QTemporaryDir dir;
    ScopedProcess other;
    other.setProcessEnvironment(server->environment());
    if (player == Player::Window) {
        QTest::mouseClick(f.window->STh, Qt::LeftButton);
    } else if (player == Player::FreshProgram) {
        other.start(VESKER_SOUND_PROBE, {dir.filePath("report"), "20001", chimePath});
    } else {
        other.start("paplay", {"--property=media.role=event", QFile::decodeName(Backend::soundFilePath(chimePath))});
    }
    if (player != Player::Window && !other.waitForStarted(10000))
        return fail(other.program() + " could not be started: " + other.errorString());

    if (!changes.isEmpty()) {
        QJsonObject stream;
        if (!waitForStream(&stream))
            return false;
        const QString index = QString::number(stream.value("index").toInt());
        for (const MixerChange &change : changes) {
            if (server->pactl({change.at(0), index, change.at(1)}).isEmpty())
                return fail("pactl " + change.join(' ') + " failed on the playing stream");
        }
    }

    if (player == Player::Window) {
        if (!QTest::qWaitFor([] { return !Platform::Testing::isSoundPlaying(); }, 20000))
            return fail("the chime did not end within 20 s");
        if (!Platform::Testing::soundProgress().lastStarted)
            return fail("the chime did not start");
    } else {
        if (!other.waitForFinished(30000))
            return fail(other.program() + " did not end within 30 s");
        if (other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0)
            return fail(other.program() + " failed: " + QString::fromLocal8Bit(other.readAllStandardError()));
        QFile report(dir.filePath("report"));
        if (player == Player::FreshProgram
            && (!report.open(QIODevice::ReadOnly) || !report.readLine().startsWith("1 1 ")))
            return fail("the fresh program did not start its chime");
    }
    *heard = recording.stop();
    return true;
}

// Every sound the program plays carries the program's name, id and icon as
// its desktop entry gives them, and words for the sound; not the library's
// name and not the role of the system sounds.
void TestSoundServer::soundsAreTheProgramsOwn_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("click on the display") << 0;
    QTest::newRow("end of a set") << 1;
    QTest::newRow("theme sound for a missing file") << 2;
}

void TestSoundServer::soundsAreTheProgramsOwn()
{
    QFETCH(int, how);
    if (!ensureServer())
        return;
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr);
    QTemporaryDir dir;
    const QByteArray missing = QFile::encodeName(dir.filePath(chimeFileName));
    if (how == 0) {
        QTest::mouseClick(f.window->STh, Qt::LeftButton);
    } else if (how == 1) {
        QVERIFY(f.choose(0));
        f.clickStart();
        f.tick(5);
        QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 1"));
    } else {
        PlaySoundA(missing.constData(), nullptr, SND_FILENAME | SND_ASYNC);
    }
    QJsonObject stream;
    if (!waitForStream(&stream))
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::isSoundPlaying(), 20000);
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, true);

    const QJsonObject properties = stream.value("properties").toObject();
    const auto property = [&properties](const char *key) { return properties.value(QLatin1String(key)).toString(); };
    QCOMPARE(property("application.name"), desktopEntryValue("Name"));
    QCOMPARE(property("application.id"), QFileInfo(QStringLiteral(VESKER_DESKTOP_ENTRY_FILE)).completeBaseName());
    QCOMPARE(property("application.icon_name"), desktopEntryValue("Icon"));
    // A mixer shows it as it is; a path is no name.
    const QString name = property("media.name");
    QVERIFY2(!name.isEmpty() && !name.contains(u'/') && name.contains(QRegularExpression("^\\w")), qPrintable(name));
    // pactl gives PipeWire's Notification role its PulseAudio name.
    QVERIFY2(property("media.role") != "event", qPrintable(property("media.role")));
    if (how == 2)
        QVERIFY2(property("event.id") == "complete", qPrintable(QJsonDocument(properties).toJson()));
}

// A setting made in a mixer on a sound while it plays stays with the sounds
// of its entry on the server: the system sounds muted or turned down (as a
// desktop's sound settings do, here on a system sound) leave the chime at its
// level; the chime muted or turned down stays so at the next chime, also
// from the program started afresh, and leaves the system sounds at theirs.
// Undone, the next such sound is heard in full again.
void TestSoundServer::settingStaysWithItsSounds_data()
{
    QTest::addColumn<MixerChange>("change");
    QTest::addColumn<MixerChange>("undo");
    QTest::addColumn<Player>("setOn");
    QTest::addColumn<QList<Player>>("quiet");
    QTest::addColumn<QList<Player>>("unchanged");
    const MixerChange mute{"set-sink-input-mute", "1"}, unmute{"set-sink-input-mute", "0"};
    const MixerChange turnDown{"set-sink-input-volume", "10%"}, turnUp{"set-sink-input-volume", "100%"};
    const QList<Player> system{Player::SystemSound}, chime{Player::Window, Player::FreshProgram};
    QTest::newRow("system sounds muted") << mute << unmute << Player::SystemSound << system << chime;
    QTest::newRow("system sounds turned down") << turnDown << turnUp << Player::SystemSound << system << chime;
    QTest::newRow("chime muted") << mute << unmute << Player::Window << chime << system;
    QTest::newRow("chime turned down") << turnDown << turnUp << Player::Window << chime << system;
}

void TestSoundServer::settingStaysWithItsSounds()
{
    QFETCH(MixerChange, change);
    QFETCH(MixerChange, undo);
    QFETCH(Player, setOn);
    QFETCH(QList<Player>, quiet);
    QFETCH(QList<Player>, unchanged);
    if (!ensureServer())
        return;
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr);
    QList<qint16> heard;
    if (!play(f, Player::Window, &heard))
        return;
    const int full = peakOf(heard);
    const auto seen = [this, &heard, full](Player player) {
        return QStringLiteral("%1: heard %2 s of a %3 s sound, peak %4 of %5")
            .arg(playerName(player))
            .arg(loudSeconds(heard, 44100))
            .arg(chimeSeconds)
            .arg(peakOf(heard))
            .arg(full);
    };
    const auto inFull = [this, &heard, full] {
        return qAbs(loudSeconds(heard, 44100) - chimeSeconds) < 0.25 && peakOf(heard) > full * 9 / 10;
    };
    QVERIFY2(inFull(), qPrintable(seen(Player::Window)));

    if (!play(f, setOn, &heard, {change}))
        return;
    QList<qint16> ignored;
    auto restore = qScopeGuard([&] { play(f, setOn, &ignored, {undo}); });
    // Quiet where it should be: else the rest proves nothing.
    for (const Player player : quiet) {
        if (!play(f, player, &heard))
            return;
        QVERIFY2(peakOf(heard) < full / 4, qPrintable(seen(player)));
    }
    for (const Player player : unchanged) {
        if (!play(f, player, &heard))
            return;
        QVERIFY2(inFull(), qPrintable(seen(player)));
    }

    if (!play(f, setOn, &heard, {undo}))
        return;
    restore.dismiss();
    if (!play(f, setOn, &heard))
        return;
    QVERIFY2(inFull(), qPrintable("after the undo, " + seen(setOn)));
}

// Restart after restart with a chime between each: the threads and open
// files of the process stay where they were after the second.
// VESKER_SOUND_RESTARTS sets how many (bench/sound-restarts.sh).
void TestSoundServer::restartsKeepResourcesBounded()
{
    int cycles = qEnvironmentVariableIntValue("VESKER_SOUND_RESTARTS");
    if (cycles <= 0)
        cycles = 500;
    if (!ensureServer())
        return;
    Platform::Testing::setPlaySoundHandler(nullptr);
    QVERIFY(requestChime());
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::isSoundPlaying(), 20000);
    const ProcessInfo self;
    int threads = 0, fds = 0;
    qint64 rss = 0;
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        server->stop();
        // One chime finds no server: the context is given up while the
        // driver may still be ending the chime cut short by the restart.
        if (!requestChime())
            return;
        QVERIFY2(!Platform::Testing::soundProgress().lastStarted, qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        if (!ensureServer())
            return;
        if (!requestChime())
            return;
        QVERIFY2(Platform::Testing::soundProgress().lastStarted, qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        // The next restart cuts it short, as a restart in the middle of a
        // chime does.
        // Counted after the second: the first may load what stays loaded.
        if (cycle == 2) {
            threads = self.threads();
            fds = self.openFiles();
            rss = self.residentKb();
        }
    }
    qInfo("%d restarts in %lld ms; after the second and the last: threads %d, %d; open files %d, %d; "
          "resident %lld kB, %lld kB",
          cycles, clock.elapsed(), threads, self.threads(), fds, self.openFiles(), rss, self.residentKb());
    QVERIFY2(self.threads() <= threads + 1,
             qPrintable(QStringLiteral("%1 threads, %2 before").arg(self.threads()).arg(threads)));
    QVERIFY2(self.openFiles() <= fds + 2,
             qPrintable(QStringLiteral("%1 open files, %2 before").arg(self.openFiles()).arg(fds)));
}

// A server that stops answering: the real timer ticks on every second, a
// click on the big display is answered at once, the set ends on time; the
// chime is heard again once the server answers.
void TestSoundServer::hangingServerKeepsWindowAnswering()
{
    if (!ensureServer())
        return;
    FormFixture f(QTime::currentTime(), FormFixture::Ticks::FromTimer);
    Platform::Testing::setPlaySoundHandler(nullptr);
    Platform::Testing::setLocalTimeSource(nullptr);
    // Connected first, as a program that has already chimed is.
    double heard = 0;
    if (!clickChime(f, &heard))
        return;
    QVERIFY2(heard > 0, "no chime before the server hung");

    QVERIFY(server->pause());
    auto resume = qScopeGuard([this] { server->resume(); });
    if (!f.choose(0))
        return;
    // The clock line of the tick that ends the set, as the window showed it.
    QString endingTick;
    connect(
        f.window->SecTimer, &TTimer::OnTimer, this,
        [&] {
            if (endingTick.isEmpty() && f.counter() == QLatin1String("Completed Sets: 1"))
                endingTick = f.clockLine();
        },
        Qt::QueuedConnection);
    f.clickStart();
    // Answered while the server still holds the request: the window did not
    // wait for it (that wait lasts the client library's time-out).
    const unsigned long long before = Platform::Testing::soundProgress().done;
    QTest::mouseClick(f.window->STh, Qt::LeftButton);
    QVERIFY2(Platform::Testing::soundProgress().busy && Platform::Testing::soundProgress().done == before,
             "the click was answered only once the server let go of the chime");

    // The "Test" set lasts five seconds; the clock line changes each second
    // through it and after it. The bound only catches a window held up.
    QString last = f.clockLine();
    for (int tick = 0; tick < 7; ++tick) {
        QVERIFY2(QTest::qWaitFor([&] { return f.clockLine() != last; }, 20000), qPrintable("no tick after " + last));
        last = f.clockLine();
    }
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 1"));
    // The end is stamped in the tick that ends the set, after its chime was
    // asked for: a chime request that waited on the server would stamp it
    // late. (Seconds of the 12-hour clock lines.)
    const auto seconds = [](const QString &line, const QString &label) {
        const QStringList hms = line.section(label, 1).section(' ', 0, 0).split(':');
        return hms.size() == 3 ? hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt() : -1;
    };
    const int tickAt = seconds(endingTick, "Time: ");
    const int endAt = seconds(f.statusLine(), "End: ");
    QVERIFY2(tickAt >= 0 && endAt >= 0, qPrintable(endingTick + " / " + f.statusLine()));
    const int late = (endAt - tickAt + 43200) % 43200; // past 12:59:59 too
    QVERIFY2(late <= 2,
             qPrintable(QStringLiteral("End stamped %1 s after the tick that ended the set (%2 / %3)")
                            .arg(late)
                            .arg(endingTick, f.statusLine())));
    // Meanwhile the sound thread was held up by the server: else this
    // proved nothing.
    QVERIFY2(Platform::Testing::soundProgress().busy, "the server did not hold up the sound thread");

    resume.dismiss();
    QVERIFY(server->resume());
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::soundProgress().busy, 40000);
    if (!clickChime(f, &heard) || !heardWholeChime(heard))
        return;
}

void TestSoundServer::lateChimeIsDropped_data()
{
    QTest::addColumn<bool>("pastTimeOut");
    QTest::addColumn<bool>("askedMeanwhile"); // a second chime asked for while the first waits
    QTest::newRow("answers again after 5 s") << false << false;
    QTest::newRow("answers again after the client gave up") << true << false;
    QTest::newRow("another chime asked for meanwhile") << false << true;
}

// A server that stops answering just as a chime is requested and answers
// again later: that chime, whose moment is gone, makes no sound at all, and
// the next one is heard in full. Past its time-out (30 s in the client
// library) the request is given up on while the server still hangs: the
// sound thread waited on it once, not once more for the default sound or a
// new connection. A chime asked for while the first one waits is as late
// when the thread comes to it: its few seconds count from the request, so
// it is dropped too.
void TestSoundServer::lateChimeIsDropped()
{
    QFETCH(bool, pastTimeOut);
    QFETCH(bool, askedMeanwhile);
    if (!ensureServer())
        return;
    Platform::Testing::setPlaySoundHandler(nullptr);
    // Connected first, as a program that has already chimed is.
    double heard = 0;
    if (!requestAndHear(chimePath, &heard))
        return;
    QVERIFY2(heard > 0, "no chime before the server hung");

    SinkRecording recording(*server);
    QString why;
    QVERIFY2(recording.start(&why), qPrintable(why));
    QVERIFY(server->pause());
    auto resume = qScopeGuard([this] { server->resume(); });
    const Platform::Testing::SoundProgress before = Platform::Testing::soundProgress();
    const unsigned long long requests = askedMeanwhile ? 2 : 1;
    const auto carriedOut = [&before, requests] {
        const Platform::Testing::SoundProgress p = Platform::Testing::soundProgress();
        return !p.busy && p.done >= before.done + requests;
    };
    QElapsedTimer held;
    held.start();
    PlaySoundA(chimePath, nullptr, SND_FILENAME | SND_ASYNC);
    if (askedMeanwhile) {
        // Once the thread is on the first one, held up by the server.
        QTRY_VERIFY_WITH_TIMEOUT(Platform::Testing::soundProgress().taken > before.taken, 10000);
        PlaySoundA(chimePath, nullptr, SND_FILENAME | SND_ASYNC);
    }
    if (pastTimeOut) {
        // Twice the time-out would be 60 s.
        QVERIFY2(QTest::qWaitFor(carriedOut, 45000), "the sound thread still waited on the server after 45 s");
        qInfo("given up on after %lld ms", held.elapsed());
    } else {
        // Well past the few seconds a request may take to start: the
        // moment it marked is gone.
        QTest::qWait(5000);
        QVERIFY2(Platform::Testing::soundProgress().busy, "the server did not hold up the sound thread");
    }
    resume.dismiss();
    QVERIFY(server->resume());
    QTRY_VERIFY_WITH_TIMEOUT(carriedOut(), 40000);
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, false);
    QVERIFY2(!Platform::Testing::isSoundPlaying(), "the late chime plays");

    // The next chime, recorded on the same recording, half a second apart:
    // anything of the dropped one would stand before it.
    QTest::qWait(500);
    if (!requestChime())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::isSoundPlaying(), 20000);
    heard = loudSeconds(recording.stop(), 44100);
    QVERIFY2(heard < chimeSeconds + 0.25,
             qPrintable(QStringLiteral("heard %1 s for the %2 s of the next chime: the dropped one was heard too")
                            .arg(heard)
                            .arg(chimeSeconds)));
    if (!heardWholeChime(heard))
        return;
}

// Three times in a row the server hangs with a request on it, and the next
// request, made once the first has been stuck for seconds, finds a server
// that works (as after the desktop put a new one in place): each time it
// is played at once, by a fresh sound thread, and the stuck thread ends
// once its server answers again.
void TestSoundServer::stuckEpisodesEachGetAFreshThread()
{
    if (!ensureServer())
        return;
    SoundServer second(SoundServer::kindFromName(qgetenv("VESKER_SOUND_SERVER")));
    QString why;
    QVERIFY2(second.start(&why), qPrintable(why));
    Platform::Testing::setPlaySoundHandler(nullptr);
    SoundServer *hanging = server.get();
    SoundServer *working = &second;
    auto restore = qScopeGuard([&] {
        hanging->resume();
        qputenv("PULSE_SERVER", server->pulseServer().toLocal8Bit());
    });
    const ProcessInfo self;
    // Connected to the first, with no thread of an earlier test left.
    QVERIFY(requestChime());
    QVERIFY(Platform::Testing::soundProgress().lastStarted);
    QTRY_COMPARE_WITH_TIMEOUT(self.threadsNamed("vesker-sound"), 1, 40000);
    for (int episode = 1; episode <= 3; ++episode) {
        const QByteArray where = "episode " + QByteArray::number(episode);
        QVERIFY(hanging->pause());
        PlaySoundA(chimePath, nullptr, SND_FILENAME | SND_ASYNC);
        // Past the 5 s after which a request counts as stuck.
        QTest::qWait(7000);
        QVERIFY2(Platform::Testing::soundProgress().busy,
                 (where + ": the server did not hold up the sound thread").constData());
        qputenv("PULSE_SERVER", working->pulseServer().toLocal8Bit());
        if (!requestChime(chimePath, 10000))
            return;
        QVERIFY2(Platform::Testing::soundProgress().lastStarted,
                 (where + ": the working server played nothing").constData());
        QVERIFY(hanging->resume());
        QTRY_COMPARE_WITH_TIMEOUT(self.threadsNamed("vesker-sound"), 1, 40000);
        std::swap(hanging, working);
    }
}

// A file the sound system cannot decode gets the default sound, however
// often; repaired in place, it is played at the next request.
void TestSoundServer::repairedFileIsHeard()
{
    if (!ensureServer())
        return;
    Platform::Testing::setPlaySoundHandler(nullptr);
    QTemporaryDir dir;
    QFile file(dir.filePath(chimeFileName));
    const QByteArray name = QFile::encodeName(file.fileName());
    // Not a sound, and not the chime's size: the repair shows even within
    // one tick of the file system's clock.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(5000, 'Z')), 5000);
    file.close();
    for (int request = 0; request < 2; ++request) {
        QVERIFY(requestChime(name.constData()));
        QVERIFY2(Platform::Testing::soundProgress().lastStarted, "no default sound in place of the file");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::isSoundPlaying(), 20000);

    QFile chime(QFile::decodeName(Backend::soundFilePath(chimePath)));
    QVERIFY(chime.open(QIODevice::ReadOnly));
    const QByteArray sound = chime.readAll();
    QVERIFY(file.open(QIODevice::WriteOnly)); // the same file, emptied
    QCOMPARE(file.write(sound), sound.size());
    file.close();
    double heard = 0;
    if (!requestAndHear(name.constData(), &heard) || !heardWholeChime(heard))
        return;
}

// The program itself, its window closed while its sound thread waits on a
// server that hangs: it exits at once all the same.
void TestSoundServer::closingWithHangingServerExits()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the X server of testsession --wm");
    if (!ensureServer())
        return;
    // Where the big display sits in the window.
    QPoint display;
    {
        FormFixture f;
        display = f.window->STh->mapTo(f.window, f.window->STh->rect().center());
    }
    ScopedProcess program;
    program.setProcessEnvironment(server->environment());
    program.start(VESKER_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    const WId window = findWindowOf(program.processId(), windowCaption);
    QVERIFY2(window, "the program's window was not found");
    const QString wid = QString::number(window);

    QVERIFY(server->pause());
    auto resume = qScopeGuard([this] { server->resume(); });
    QVERIFY(activateX11Window(window));
    xdotool({"mousemove", "--window", wid, QString::number(display.x()), QString::number(display.y()), "click", "1"});
    // The click started the sound thread.
    VERIFY_WITHIN(ProcessInfo(program.processId()).threadsNamed("vesker-sound") > 0, 30000);
    // As a user closes it: the message the window manager then sends.
    QVERIFY(closeX11Window(window));
    // The bound only catches a program that waits on its sound thread, which
    // the server holds for the client library's time-out (30 s and more).
    if (!program.waitForFinished(20000)) {
        const bool windowLeft = findWindowOf(program.processId(), windowCaption, 0) != 0;
        QFAIL(qPrintable(QStringLiteral("the program did not exit within 20 s; its window %1; threads: %2")
                             .arg(windowLeft ? QStringLiteral("is still there") : QStringLiteral("is gone"),
                                  ProcessInfo(program.processId()).threadStates())));
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

VESKER_TEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"
