// The end-of-set chime against real sound servers, started here on private
// sockets: it reaches the server's null sink, a server started late or
// restarted is used at the next chime, a server that hangs never holds up
// the window and a chime it made late is dropped, and restart after restart
// leaves the process's threads and open files where they were. How a mixer
// shows the chime is tst_soundmixer's.
// VESKER_SOUND_SERVER picks the server (pulseaudio or pipewire);
// CANBERRA_DRIVER the way there (pulse, or alsa routed to the server).

#include "formfixture.h"
#include "processinfo.h"
#include "requireprograms.h"
#include "scopedprocess.h"
#include "soundservers.h"
#include "testmain.h"
#include "waitfor.h"
#include "windowfocus.h"
#include "xtools.h"

#include "playsound.h"
#include "soundpath.h"
#include "testhooks.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>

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
}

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
    void restartsKeepResourcesBounded();
    void hangingServerKeepsWindowAnswering();
    void lateChimeIsDropped_data();
    void lateChimeIsDropped();
    void stuckEpisodesEachGetAFreshThread();
    void repairedFileIsHeard();
    void closingWithHangingServerExits();

private:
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

    std::unique_ptr<SoundServer> server;
    double chimeSeconds = 0; // how long our chime sounds, from the file
};

void TestSoundServer::initTestCase()
{
    REQUIRE_PROGRAMS(SoundServer::programs(SoundServer::kindFromEnvironment()));
    server = SoundServer::forThisProcess();
    chimeSeconds = loudSeconds(QFile::decodeName(Backend::soundFilePath(chimePath)));
    QVERIFY2(chimeSeconds > 0.5, qPrintable(QString::number(chimeSeconds)));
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

    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
    double heard = 0;
    if (!clickChime(f, &heard) || !heardWholeChime(heard))
        return;
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, true);
}

void TestSoundServer::chimeReachesSink()
{
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr);
    double heard = 0;
    if (!clickChime(f, &heard))
        return;
    QVERIFY2(heard > 0, "no chime before the restart");

    server->stop();
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
    if (!clickChime(f, &heard) || !heardWholeChime(heard, " after the restart"))
        return;
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, true);
}

// A FIFO in place of the sound file never holds up the sound thread: it
// gets the default sound, and the real file plays again at once after it.
void TestSoundServer::fifoThenRealFile()
{
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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

// Restart after restart with a chime between each: the threads and open
// files of the process stay where they were after the second.
// VESKER_SOUND_RESTARTS sets how many (bench/sound-restarts.sh).
void TestSoundServer::restartsKeepResourcesBounded()
{
    int cycles = qEnvironmentVariableIntValue("VESKER_SOUND_RESTARTS");
    if (cycles <= 0)
        cycles = 500;
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
        QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
    SoundServer second(SoundServer::kindFromEnvironment());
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
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
    QVERIFY2(server->ensureRunning(), qPrintable(server->whyNotRunning()));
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
