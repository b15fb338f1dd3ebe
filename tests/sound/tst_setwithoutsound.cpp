// A set ends and is counted the same when the sound cannot be played: the
// real audio path runs here with no usable device (set by the test's
// environment), and nothing may be printed.
#include "formfixture.h"
#include "testmain.h"

#include <QScopeGuard>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

class TestSetWithoutSound : public QObject
{
    Q_OBJECT

private slots:
    void setCompletesSilently();
};

void TestSetWithoutSound::setCompletesSilently()
{
    FormFixture f;
    Platform::Testing::setPlaySoundHandler(nullptr); // the real backend

    // Catch what the process itself writes to stderr meanwhile.
    QTemporaryFile capture;
    QVERIFY(capture.open());
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    dup2(capture.handle(), STDERR_FILENO);
    {
        // However this block ends, stderr is the test's own again after it.
        const auto restore = qScopeGuard([saved] {
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            close(saved);
        });
        if (!f.choose(0))
            return;
        f.clickStart();
        f.tick(5);
        QTest::mouseClick(f.window->STh, Qt::LeftButton);
        f.clickStart();
        f.tick(5);
        // The sound thread tries in the background; whatever it prints
        // comes before it is idle again.
        QTRY_VERIFY_WITH_TIMEOUT(!Platform::Testing::soundProgress().busy, 20000);
    }

    QCOMPARE(f.counter(), QStringLiteral("Completed Sets: 2"));
    QCOMPARE(f.startCaption(), QStringLiteral("Start"));
    QCOMPARE(f.flashes.size(), 2);
    QCOMPARE(endTime.wSecond, std::uint16_t(f.now.second()));
    QCOMPARE(QString::fromLocal8Bit(capture.readAll()), QString());
    // The real path was taken, and found nothing to play on.
    QVERIFY(Platform::Testing::soundProgress().done > 0);
    QCOMPARE(Platform::Testing::soundProgress().lastStarted, false);
}

VESKER_TEST_MAIN(TestSetWithoutSound)
#include "tst_setwithoutsound.moc"
