// The chime against real sound servers, started here on private sockets, as
// a mixer shows it: the program's own sound, named as the program, not
// silenced with the system sounds, and at the volume the user gave it.
// VESKER_SOUND_SERVER picks the server (pulseaudio or pipewire).

#include "formfixture.h"
#include "requireprograms.h"
#include "scopedprocess.h"
#include "soundservers.h"
#include "testmain.h"

#include "playsound.h"
#include "soundpath.h"
#include "testhooks.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

namespace {
const char *const chimePath = chimeFormPath;

// The streams that play on the server, as a mixer reads them: index, mute,
// volume, properties.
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

class TestSoundMixer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soundsAreTheProgramsOwn_data();
    void soundsAreTheProgramsOwn();
    void settingStaysWithItsSounds_data();
    void settingStaysWithItsSounds();

private:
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

void TestSoundMixer::initTestCase()
{
    REQUIRE_PROGRAMS(SoundServer::programs(SoundServer::kindFromEnvironment()));
    server = SoundServer::forThisProcess();
    chimeSeconds = loudSeconds(QFile::decodeName(Backend::soundFilePath(chimePath)));
    QVERIFY2(chimeSeconds > 0.5, qPrintable(QString::number(chimeSeconds)));
}

bool TestSoundMixer::waitForStream(QJsonObject *stream)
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

bool TestSoundMixer::play(FormFixture &f, Player player, QList<qint16> *heard, const QList<MixerChange> &changes)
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
void TestSoundMixer::soundsAreTheProgramsOwn_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("click on the display") << 0;
    QTest::newRow("end of a set") << 1;
    QTest::newRow("theme sound for a missing file") << 2;
}

void TestSoundMixer::soundsAreTheProgramsOwn()
{
    QFETCH(int, how);
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
void TestSoundMixer::settingStaysWithItsSounds_data()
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

void TestSoundMixer::settingStaysWithItsSounds()
{
    QFETCH(MixerChange, change);
    QFETCH(MixerChange, undo);
    QFETCH(Player, setOn);
    QFETCH(QList<Player>, quiet);
    QFETCH(QList<Player>, unchanged);
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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

VESKER_TEST_MAIN(TestSoundMixer)
#include "tst_soundmixer.moc"
