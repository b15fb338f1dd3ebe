// A simulated day of ticks with the test entry's five-second sets completing
// and restarting over and over: the window must not grow, neither in memory
// nor in objects.
#include "formfixture.h"
#include "processinfo.h"
#include "testmain.h"

namespace {

constexpr int dayTicks = 86400;
constexpr int warmUpTicks = 1000;
constexpr int setTicks = 5; // the test entry counts five seconds

// AddressSanitizer keeps freed memory in quarantine, so resident memory grows
// under it whatever the program does; its leak checker covers that case.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool residentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool residentMemoryMeaningful = false;
#else
constexpr bool residentMemoryMeaningful = true;
#endif
#else
constexpr bool residentMemoryMeaningful = true;
#endif

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void dayOfSets();
};

void TestSoak::dayOfSets()
{
    FormFixture f(QTime(6, 0, 0));
    if (!f.choose(0))
        return;
    QCOMPARE(maxSecs, 60);

    qint64 rssWarm = -1;
    qsizetype objectsWarm = -1;
    int sets = 0;
    for (int t = 0; t < dayTicks; t += setTicks) {
        f.clickStart();
        QCOMPARE(f.startCaption(), QStringLiteral("Stop"));
        for (int i = 0; i < setTicks; ++i) {
            f.tick();
            // The event loop runs between ticks in the program: paint,
            // layout and deferred deletions all happen here.
            QCoreApplication::processEvents();
        }
        ++sets;
        // Each set signals once; drop the records so the test's own lists
        // do not count as the window's growth.
        QCOMPARE(f.sounds.size(), 1);
        QCOMPARE(f.flashes.size(), 1);
        f.sounds.clear();
        f.flashes.clear();
        QCOMPARE(running, 0);
        QCOMPARE(f.display(), QStringLiteral("00:00"));

        if (t + setTicks == warmUpTicks) {
            rssWarm = ProcessInfo().residentKb();
            objectsWarm = f.window->findChildren<QObject *>().size();
        }
    }
    QVERIFY(objectsWarm > 0);

    QCOMPARE(sets, dayTicks / setTicks);
    QCOMPARE(setsDone, sets);
    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: %1").arg(sets));
    // A whole day went by on the clock, so it reads the starting time again.
    QCOMPARE(f.now, QTime(6, 0, 0));
    QVERIFY2(f.clockLine().startsWith(QStringLiteral("Time: 06:00:00")), qPrintable(f.clockLine()));

    const qsizetype objectsEnd = f.window->findChildren<QObject *>().size();
    const qint64 rssEnd = ProcessInfo().residentKb();
    qInfo("after %d ticks: VmRSS %lld KiB, %lld objects; after %d ticks (%d sets): VmRSS %lld KiB, %lld objects",
          warmUpTicks, rssWarm, qlonglong(objectsWarm), dayTicks, sets, rssEnd, qlonglong(objectsEnd));
    QVERIFY2(objectsEnd <= objectsWarm,
             qPrintable(
                 QStringLiteral("objects under the window grew from %1 to %2").arg(objectsWarm).arg(objectsEnd)));
    if (residentMemoryMeaningful) {
        QVERIFY(rssWarm > 0 && rssEnd > 0);
        QVERIFY2(rssEnd - rssWarm <= 1024,
                 qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(rssEnd - rssWarm)));
    }
}

VESKER_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
