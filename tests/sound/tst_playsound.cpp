// PlaySoundA against the real libcanberra and ALSA. Each scenario runs the
// probe in its own process, because ALSA reads its configuration once per
// process: ALSA's "file" plugin writes whatever would reach the speaker to
// files in a temporary directory (one file per opened stream), so the test
// can tell which sound played, and how much of it.

#include "playsound.h"
#include "scopedprocess.h"
#include "soundpath.h"
#include "testmain.h"
#include "wavfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const shippedPath = chimeFormPath;

// Where the back-end finds the shipped chime.
QString shippedFile()
{
    return QFile::decodeName(Backend::soundFilePath(shippedPath));
}
constexpr unsigned playFlags = SND_FILENAME | SND_ASYNC;

QByteArray wavHeader(int channels, qint64 dataBytes)
{
    QByteArray h(44, '\0');
    char *p = h.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + dataBytes), p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(quint16(channels), p + 22);
    qToLittleEndian<quint32>(44100, p + 24);
    qToLittleEndian<quint32>(quint32(44100 * 2 * channels), p + 28);
    qToLittleEndian<quint16>(quint16(2 * channels), p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(dataBytes), p + 40);
    return h;
}

// ALSA configurations a scenario can run with.
QByteArray alsaConfig(const QString &kind, const QString &pcmDir)
{
    if (kind == "capture")
        return "pcm.!default { type file; slave.pcm { type null }; file \"" + QFile::encodeName(pcmDir)
            + "/pcm.raw\"; format \"raw\"; truncate false }\n";
    if (kind == "no default pcm")
        return "# defines no PCM at all\n";
    if (kind == "missing card")
        return "pcm.!default { type hw; card 7 }\n";
    return {};
}

struct Outcome
{
    int exitCode = -1;
    QByteArray out, err;
    QList<bool> accepted; // what PlaySoundA returned
    QList<bool> results;  // whether the sound thread started a sound
    QList<double> blockedMs;
    QList<int> openFiles; // the probe's descriptors after each request
    QByteArray end;
    QList<qint64> pcmSizes; // one per stream ALSA opened, in opening order
};

// Whether every folder on the way to path lets other users through.
bool othersCanEnter(const QString &path)
{
    for (QString at = QDir(path).absolutePath();; at = QFileInfo(at).path()) {
        struct stat st = {};
        if (stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (at == "/")
            return true;
    }
}

// Where a probe run's folder goes: the usual temporary folder unless some
// folder on the way to it is closed to the user a probe may run as.
QString sceneBase()
{
    return othersCanEnter(QDir::tempPath()) ? QDir::tempPath() : QStringLiteral("/tmp");
}

// Points the sanitizer options' suppressions files at copies in the run's
// folder, for a probe that runs as another user.
bool copySuppressions(QProcessEnvironment &env, const QString &name, const QString &dir)
{
    if (!env.contains(name))
        return true;
    QStringList options = env.value(name).split(':');
    for (QString &option : options) {
        if (!option.startsWith(QLatin1String("suppressions=")))
            continue;
        const QString copy = dir + '/' + name + ".supp";
        if (!QFile::copy(option.mid(option.indexOf('=') + 1), copy)
            || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
            return false;
        option = "suppressions=" + copy;
    }
    env.insert(name, options.join(':'));
    return true;
}

// One probe run: a temporary directory with the ALSA configuration, the
// fixtures and the captured PCM.
class Scene
{
public:
    explicit Scene(const QString &configKind = QStringLiteral("capture"))
        : dir(sceneBase() + "/tst_playsound-XXXXXX")
    {
        QDir(dir.path()).mkdir("pcm");
        QFile config(path("alsa.conf"));
        if (config.open(QIODevice::WriteOnly))
            config.write(alsaConfig(configKind, path("pcm")));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("CANBERRA_DRIVER", "alsa");
        env.insert("ALSA_CONFIG_PATH", config.fileName());
        env.remove("CANBERRA_DEVICE");
    }

    QString dirPath() const { return dir.path(); }
    QString path(const QString &name) const { return dir.filePath(name); }

    bool write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Runs the requests ("FLAGS PATH" pairs).
    Outcome run(const QStringList &requests)
    {
        Outcome o;
        ScopedProcess probe;
        probe.setProcessEnvironment(env);
        QString program = QStringLiteral(VESKER_SOUND_PROBE);
        if (runAs >= 0) {
            // Files it writes go here, so it must be able to.
            QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
            QFile::setPermissions(path("pcm"), QFileDevice::Permissions(0x7777));
            // The build tree may sit in a folder closed to that user (root's
            // home is). The probe links only system libraries besides ours,
            // so a copy of it runs from here.
            program = path("probe");
            if (!QFile::copy(QStringLiteral(VESKER_SOUND_PROBE), program))
                return o;
            // Root's home is closed to it, and canberra gives up on the
            // theme when it cannot look into ~/.local/share/sounds. The
            // runtime folder is root's own.
            QProcessEnvironment asUser = env;
            asUser.insert("HOME", dir.path());
            asUser.remove("XDG_DATA_HOME");
            asUser.remove("XDG_RUNTIME_DIR");
            // Likewise a sanitized build's suppressions file: it gets a copy
            // it can read.
            if (!copySuppressions(asUser, "LSAN_OPTIONS", dir.path())
                || !copySuppressions(asUser, "ASAN_OPTIONS", dir.path()))
                return o;
            probe.setProcessEnvironment(asUser);
            const uid_t id = uid_t(runAs);
            probe.setChildSetup([id] {
                if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0)
                    _exit(9);
            });
        }
        probe.start(program, QStringList{path("report")} + requests);
        if (!probe.waitForStarted())
            return o;
        const qsizetype requestCount = requests.size() / 2;
        // A long list takes its time, more so in a sanitized build.
        if (!probe.waitForFinished(int(30000 + 500 * requestCount)))
            probe.stop();
        o.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
        o.out = probe.readAllStandardOutput();
        o.err = probe.readAllStandardError();

        const QList<QByteArray> lines = reportLines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).split(' ');
            if (i < requestCount && fields.size() == 4) {
                o.accepted.append(fields.at(0) == "1");
                o.results.append(fields.at(1) == "1");
                o.blockedMs.append(fields.at(2).toDouble() / 1e6);
                o.openFiles.append(fields.at(3).toInt());
            } else {
                o.end = lines.at(i);
            }
        }
        const QFileInfoList streams = QDir(path("pcm")).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &stream : streams)
            o.pcmSizes.append(stream.size());
        return o;
    }

    QProcessEnvironment env;
    int runAs = -1; // a user id to run the probe as

private:
    QList<QByteArray> reportLines() const
    {
        QFile report(path("report"));
        if (!report.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = report.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    QTemporaryDir dir;
};

QString hex(unsigned flags)
{
    return QString::number(flags, 16);
}

// Every run: the probe came back, nothing was printed, the sounds ended.
// A failed check ends the calling test function only after it looks at
// QTest::currentTestFailed().
void checkQuiet(const Outcome &o, qsizetype requests)
{
    QCOMPARE(o.exitCode, 0);
    QCOMPARE(o.out, QByteArray());
    QCOMPARE(o.err, QByteArray());
    QCOMPARE(o.results.size(), requests);
    QCOMPARE(o.accepted.size(), requests);
    QCOMPARE(o.end, QByteArray("ended"));
    double most = 0;
    for (double ms : o.blockedMs)
        most = qMax(most, ms);
    qInfo("%s: PlaySoundA blocked at most %.3f ms in %lld requests", QTest::currentDataTag(), most,
          qlonglong(o.blockedMs.size()));
}
}

class TestPlaySound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mapping_data();
    void mapping();
    void shippedSound();
    void play_data();
    void play();
    void stuckSoundThread();
    void undecodableFile_data();
    void undecodableFile();

private:
    qint64 oursBytes = -1;  // PCM of the shipped sound
    qint64 themeBytes = -1; // PCM of the theme's default sound
};

void TestPlaySound::initTestCase()
{
    oursBytes = WavFile::read(shippedFile()).dataBytes;

    // What the theme's "complete" sound decodes to, played by its path.
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {"/usr/local/share", "/usr/share"};
    for (const QString &dir : dataDirs) {
        const QString file = dir + "/sounds/freedesktop/stereo/complete.oga";
        if (QFile::exists(file)) {
            Scene scene;
            const Outcome o = scene.run({hex(playFlags), file});
            if (o.results == QList<bool>{true} && o.pcmSizes.size() == 1)
                themeBytes = o.pcmSizes.first();
            break;
        }
    }
}

void TestPlaySound::mapping_data()
{
    QTest::addColumn<QByteArray>("programDir");
    QTest::addColumn<QByteArray>("sound");
    QTest::addColumn<QByteArray>("file");

    const QByteArray bin = "/opt/vt/bin", media = "/opt/vt/share/vesker/sounds/";
    const QByteArray name = chimeFileName.toUtf8();
    QTest::newRow("program's sound") << bin << QByteArray(chimeFormPath) << media + name;
    QTest::newRow("any case") << bin << "\\windows\\MEDIA\\" + name << media + name;
    QTest::newRow("name kept as given") << bin << QByteArray("\\WINDOWS\\Media\\Chord Two.WAV")
                                        << media + "Chord Two.WAV";
    // File names are bytes: none of them is lost to a text conversion.
    QTest::newRow("folder not UTF-8") << QByteArray("/opt/v\xe9t\xff/bin") << QByteArray(chimeFormPath)
                                      << "/opt/v\xe9t\xff/share/vesker/sounds/" + name;
    QTest::newRow("name not UTF-8") << bin << QByteArray("\\WINDOWS\\Media\\d\xe9j\xe0.wav")
                                    << media + "d\xe9j\xe0.wav";
    QTest::newRow("path not UTF-8") << bin << QByteArray("/home/\xe9t\xe9\\bell.wav")
                                    << QByteArray("/home/\xe9t\xe9/bell.wav");
    QTest::newRow("program in /") << QByteArray("/") << QByteArray(chimeFormPath) << "/share/vesker/sounds/" + name;
    QTest::newRow("no program folder") << QByteArray() << QByteArray(chimeFormPath) << QByteArray();
    QTest::newRow("no name") << bin << QByteArray("\\WINDOWS\\Media\\") << QByteArray();
    QTest::newRow("dot") << bin << QByteArray("\\WINDOWS\\Media\\.") << QByteArray();
    QTest::newRow("dot dot") << bin << QByteArray("\\WINDOWS\\Media\\..") << QByteArray();
    QTest::newRow("climbs out") << bin << QByteArray("\\WINDOWS\\Media\\..\\..\\etc\\passwd") << QByteArray();
    QTest::newRow("sub folder") << bin << "\\WINDOWS\\Media\\sub\\" + name << QByteArray();
    QTest::newRow("slash in name") << bin << "\\WINDOWS\\Media\\../" + name << QByteArray();
    QTest::newRow("other rooted path") << bin << QByteArray("\\sounds\\bell.wav") << QByteArray("/sounds/bell.wav");
    QTest::newRow("relative path") << bin << QByteArray("sounds\\bell.wav") << QByteArray("sounds/bell.wav");
    QTest::newRow("not the media folder") << bin << "\\WINDOWS\\Media" + name << "/WINDOWS/Media" + name;
    QTest::newRow("native path") << bin << QByteArray("/usr/share/x.wav") << QByteArray("/usr/share/x.wav");
    QTest::newRow("empty") << bin << QByteArray() << QByteArray();
}

void TestPlaySound::mapping()
{
    QFETCH(QByteArray, programDir);
    QFETCH(QByteArray, sound);
    QFETCH(QByteArray, file);
    QCOMPARE(Backend::soundFilePath(sound, programDir), file);
}

// The chime the build ships, where the program (and every test in bin/)
// looks for it.
void TestPlaySound::shippedSound()
{
    const QString file = shippedFile();
    QCOMPARE(QFileInfo(file).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + "/../share/vesker/sounds/" + chimeFileName)
                 .canonicalFilePath());
    QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));

    const WavFile wav = WavFile::read(file);
    QCOMPARE(wav.format, 1);
    QCOMPARE(wav.bits, 16);
    QCOMPARE(wav.rate, 44100);
    QVERIFY(wav.channels == 1 || wav.channels == 2);
    const double seconds = double(wav.dataBytes) / (wav.rate * wav.channels * 2);
    QVERIFY2(seconds >= 1.0 && seconds <= 1.5, qPrintable(QString::number(seconds)));
}

void TestPlaySound::play_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("env"); // NAME=VALUE for the probe
    QTest::addColumn<QString>("fixture"); // what {dir}/fixture.wav is
    QTest::addColumn<QString>("sound");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("heard"); // "ours", "theme" or "nothing"

    const QString fixture = "{dir}/fixture.wav";
    const QString shipped = QString::fromLatin1(shippedPath);

    QTest::newRow("program's sound") << "capture" << QStringList() << "" << shipped << playFlags << true << "ours";
    QTest::newRow("missing media name") << "capture" << QStringList() << ""
                                        << "\\WINDOWS\\Media\\nosuch.wav" << playFlags << true << "theme";
    QTest::newRow("rejected media name") << "capture" << QStringList() << ""
                                         << "\\WINDOWS\\Media\\..\\Media\\" + chimeFileName << playFlags << true
                                         << "theme";
    QTest::newRow("missing file") << "capture" << QStringList() << "" << fixture << playFlags << true << "theme";
    QTest::newRow("empty file") << "capture" << QStringList() << "empty" << fixture << playFlags << true << "theme";
    QTest::newRow("text file") << "capture" << QStringList() << "text" << fixture << playFlags << true << "theme";
    QTest::newRow("directory") << "capture" << QStringList() << "directory" << fixture << playFlags << true << "theme";
    QTest::newRow("unreadable") << "capture" << QStringList() << "unreadable" << fixture << playFlags << true
                                << "theme";
    QTest::newRow("FIFO") << "capture" << QStringList() << "fifo" << fixture << playFlags << true << "theme";
    QTest::newRow("symlink to a FIFO") << "capture" << QStringList() << "link to fifo" << fixture << playFlags << true
                                       << "theme";
    QTest::newRow("device") << "capture" << QStringList() << ""
                            << "/dev/zero" << playFlags << true << "theme";
    QTest::newRow("header only") << "capture" << QStringList() << "header only" << fixture << playFlags << true
                                 << "theme";
    QTest::newRow("data chunk cut off") << "capture" << QStringList() << "data cut off" << fixture << playFlags << true
                                        << "theme";
    QTest::newRow("symlink to the sound")
        << "capture" << QStringList() << "link" << fixture << playFlags << true << "ours";
    QTest::newRow("no default device") << "no default pcm" << QStringList() << "" << shipped << playFlags << false
                                       << "nothing";
    QTest::newRow("sound card missing") << "missing card" << QStringList() << "" << shipped << playFlags << false
                                        << "nothing";
    QTest::newRow("device name unknown") << "capture" << QStringList{"CANBERRA_DEVICE=nowhere"} << "" << shipped
                                         << playFlags << false << "nothing";
    QTest::newRow("no such sound driver")
        << "capture" << QStringList{"CANBERRA_DRIVER=nosuch"} << "" << shipped << playFlags << false << "nothing";
}

void TestPlaySound::play()
{
    QFETCH(QString, config);
    QFETCH(QStringList, env);
    QFETCH(QString, fixture);
    QFETCH(QString, sound);
    QFETCH(unsigned, flags);
    QFETCH(bool, started);
    QFETCH(QString, heard);

    Scene scene(config);
    const QString dir = scene.dirPath();
    for (const QString &setting : env) {
        const qsizetype eq = setting.indexOf('=');
        scene.env.insert(setting.left(eq), setting.mid(eq + 1));
    }
    const QString fixtureFile = scene.path("fixture.wav");
    if (fixture == "empty") {
        QVERIFY(scene.write("fixture.wav", {}));
    } else if (fixture == "text") {
        QVERIFY(scene.write("fixture.wav", "This is a note, not a sound.\n"));
    } else if (fixture == "directory") {
        QVERIFY(QDir(dir).mkdir("fixture.wav"));
    } else if (fixture == "fifo") {
        QVERIFY(mkfifo(QFile::encodeName(fixtureFile).constData(), 0600) == 0);
    } else if (fixture == "link to fifo") {
        QVERIFY(mkfifo(QFile::encodeName(scene.path("fifo")).constData(), 0600) == 0);
        QVERIFY(QFile::link(scene.path("fifo"), fixtureFile));
    } else if (fixture == "header only") {
        QVERIFY(scene.write("fixture.wav", wavHeader(1, 0)));
    } else if (fixture == "data cut off") {
        // The header promises a second of sound; not one sample follows.
        QVERIFY(scene.write("fixture.wav", wavHeader(1, 88200)));
    } else if (fixture == "link") {
        QVERIFY(QFile::link(shippedFile(), fixtureFile));
    } else if (fixture == "unreadable") {
        // Root reads a file whatever its mode, so then the probe runs as
        // "nobody".
        if (geteuid() == 0)
            scene.runAs = 65534;
        // The shipped sound: it would play if it could be read.
        QVERIFY(QFile::copy(shippedFile(), fixtureFile));
        QVERIFY(QFile::setPermissions(fixtureFile, {}));
    }
    if (heard == "theme" && themeBytes < 0)
        QSKIP("the freedesktop sound theme is not installed");

    const Outcome o = scene.run({hex(flags), QString(sound).replace("{dir}", dir)});
    checkQuiet(o, 1);
    if (QTest::currentTestFailed())
        return;
    // Taken at once; what became of it is known only on the sound thread.
    QCOMPARE(o.accepted.first(), true);
    QCOMPARE(o.results.first(), started);
    if (heard == "nothing") {
        QCOMPARE(o.pcmSizes, QList<qint64>());
    } else {
        QCOMPARE(o.pcmSizes.size(), 1);
        QCOMPARE(o.pcmSizes.first(), heard == "ours" ? oursBytes : themeBytes);
    }
}

// The default sound of the theme is a FIFO, so the request for a missing
// file keeps the sound thread waiting for good. The next request, made once
// it has waited long enough to count as stuck, still plays.
void TestPlaySound::stuckSoundThread()
{
    Scene scene;
    QVERIFY(QDir(scene.dirPath()).mkpath("data/sounds/freedesktop/stereo"));
    QVERIFY(mkfifo(QFile::encodeName(scene.path("data/sounds/freedesktop/stereo/complete.oga")).constData(), 0600)
            == 0);
    scene.env.insert("XDG_DATA_HOME", scene.path("data"));
    // canberra remembers where it found each event; not here.
    scene.env.insert("XDG_CACHE_HOME", scene.path("cache"));
    // Past the 5 s after which a request counts as stuck.
    scene.env.insert("VESKER_PROBE_WAIT_MS", "7000");
    const Outcome o = scene.run(
        {hex(playFlags), scene.path("nosuch.wav"), hex(playFlags), QString::fromLatin1(shippedPath)});
    checkQuiet(o, 2);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(o.results, (QList<bool>{false, true}));
    QCOMPARE(o.pcmSizes, QList<qint64>{oursBytes});
}

void TestPlaySound::undecodableFile_data()
{
    QTest::addColumn<QString>("fixture"); // what each file holds
    QTest::addColumn<int>("files");       // how many of them, played in turn
    QTest::addColumn<int>("requests");    // requests for each
    QTest::addColumn<bool>("changing");   // another version of the file before each request

    // Each a play of the theme sound, which costs a sanitized build a
    // quarter of a second.
    QTest::newRow("random bytes") << "random" << 1 << 200 << false;
    QTest::newRow("WAV with rate 0") << "rate 0" << 1 << 100 << false;
    // Each is another file: none of them gets as far as the sound system.
    QTest::newRow("empty files") << "empty" << 100 << 1 << false;
    // One file rewritten before every chime: each version is new to the
    // sound system, and none may cost a descriptor for good.
    QTest::newRow("changing random bytes") << "random" << 1 << 60 << true;
    QTest::newRow("changing WAV with rate 0") << "rate 0" << 1 << 60 << true;
    // RIFF pads a chunk of odd length; libcanberra's reader does not skip
    // the pad byte, and fails on the chunks after it.
    QTest::newRow("changing WAV with an odd chunk") << "odd chunk" << 1 << 60 << true;
    QTest::newRow("random bytes and the chime in turn") << "random or chime" << 1 << 60 << true;
}

// A file the sound system cannot decode gets the default sound every time,
// and chime after chime costs no descriptor, however often the file
// changes: the real file plays after it.
void TestPlaySound::undecodableFile()
{
    QFETCH(QString, fixture);
    QFETCH(int, files);
    QFETCH(int, requests);
    QFETCH(bool, changing);
    if (themeBytes < 0)
        QSKIP("the freedesktop sound theme is not installed");

    QFile shipped(shippedFile());
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QByteArray chime = shipped.readAll();
    // The n-th version of the file.
    const auto version = [&fixture, &chime](int n) {
        QByteArray bytes;
        if (fixture == "random" || (fixture == "random or chime" && n % 2 == 0)) {
            QRandomGenerator random(27 + n);
            bytes.resize(40000);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        } else if (fixture == "random or chime") {
            bytes = chime;
        } else if (fixture == "odd chunk") {
            const QByteArray header = wavHeader(1, 44100 * 2);
            bytes = header.first(12) + QByteArray("LIST\3\0\0\0abc\0", 12) + header.sliced(12)
                + QByteArray(44100 * 2, char(n));
            qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        } else if (fixture == "rate 0") {
            bytes = wavHeader(1, 44100 * 2) + QByteArray(44100 * 2, char(n));
            qToLittleEndian<quint32>(0, bytes.data() + 24);
            qToLittleEndian<quint32>(0, bytes.data() + 28);
        }
        return bytes;
    };
    Scene scene;
    QStringList args;
    for (int file = 0; file < files; ++file) {
        const QString name = QStringLiteral("bad%1.wav").arg(file);
        QVERIFY(scene.write(name, version(0)));
        for (int request = 0; request < requests; ++request) {
            args << hex(playFlags) << scene.path(name);
            if (changing) {
                QVERIFY(QDir(scene.dirPath()).mkpath("versions"));
                QVERIFY(scene.write("versions/" + QString::number(request), version(request)));
            }
        }
    }
    if (changing) {
        // The last version is the chime: a good sound still plays there.
        QVERIFY(scene.write("versions/" + QString::number(requests), chime));
        scene.env.insert("VESKER_PROBE_VERSIONS", scene.path("versions"));
        args << hex(playFlags) << scene.path("bad0.wav");
    } else {
        args << hex(playFlags) << QString::fromLatin1(shippedPath);
    }
    const qsizetype total = args.size() / 2;

    const Outcome o = scene.run(args);
    checkQuiet(o, total);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!o.results.sliced(0, total - 1).contains(false), "a request for a bad file played no sound");
    QCOMPARE(o.results.last(), true);
    QVERIFY(!o.pcmSizes.isEmpty());
    QCOMPARE(o.pcmSizes.last(), oursBytes);
    // Counted after the first: that one may load what stays loaded. The
    // driver closes each stream the next request cut short on a thread of
    // its own, so under load a few may still be open: the fewest of the
    // last 50 (or of the last quarter) counts.
    const int first = o.openFiles.first();
    const qsizetype tailLength = qMin<qsizetype>(50, total / 4);
    const QList<int> tail = o.openFiles.sliced(total - 1 - tailLength, tailLength);
    const int last = *std::min_element(tail.cbegin(), tail.cend());
    qInfo("open files after the first bad request: %d; the fewest after the last %lld: %d", first,
          qlonglong(tailLength), last);
    QVERIFY2(last <= first + 8, qPrintable(QStringLiteral("%1 open files, %2 after the first").arg(last).arg(first)));
}

VESKER_TEST_MAIN(TestPlaySound)
#include "tst_playsound.moc"
