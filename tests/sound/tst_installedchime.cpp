// The program installed under a folder of any name plays its own chime, not
// the theme's sound: file names are bytes, and a folder's name need not be
// valid UTF-8 (nor of the locale the program runs in). The copy runs on the
// test's X server and plays through ALSA's "file" plugin, so the test reads
// which sound it was from what would have reached the speaker.

#include "formfixture.h"
#include "relocatedprogram.h"
#include "scopedprocess.h"
#include "testmain.h"
#include "wavfile.h"
#include "xtools.h"

#include <QCoreApplication>
#include <QTemporaryDir>

class TestInstalledChime : public QObject
{
    Q_OBJECT

private slots:
    void ownChimeUnderAnyFolderName_data();
    void ownChimeUnderAnyFolderName();
};

void TestInstalledChime::ownChimeUnderAnyFolderName_data()
{
    QTest::addColumn<QByteArray>("folderName");
    QTest::addColumn<QString>("locale"); // LC_ALL, or empty for none

    QTest::newRow("UTF-8 name") << QByteArray("Zeitmesser-\xc3\xbc") << QString();
    QTest::newRow("Latin-1 name") << QByteArray("minuteur-\xe9t\xe9") << QString();
    QTest::newRow("Latin-1 name, LC_ALL=C") << QByteArray("minuteur-\xe9t\xe9") << QStringLiteral("C");
    QTest::newRow("stray bytes, LC_ALL=C.UTF-8") << QByteArray("vesker-\xff\xfe") << QStringLiteral("C.UTF-8");
}

void TestInstalledChime::ownChimeUnderAnyFolderName()
{
    QFETCH(QByteArray, folderName);
    QFETCH(QString, locale);

    const QString sounds = QCoreApplication::applicationDirPath() + "/../share/vesker/sounds";
    const WavFile chime = WavFile::read(sounds + '/' + chimeFileName);
    // A tenth of a second: enough to tell the chime from any other sound.
    const qsizetype compared = qsizetype(chime.rate) * chime.channels * chime.bits / 8 / 10;
    QVERIFY(chime.data.size() > compared);

    const InstalledCopy copy(QStringLiteral(VESKER_PROGRAM), sounds, folderName);
    QVERIFY2(!copy.program().isEmpty(), "the installed copy could not be made");

    QTemporaryDir capture;
    const QString pcm = capture.filePath("pcm.raw");
    QFile config(capture.filePath("alsa.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("pcm.!default { type file; slave.pcm { type null }; file \"" + QFile::encodeName(pcm)
                 + "\"; format \"raw\" }\n");
    config.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CANBERRA_DRIVER", "alsa");
    env.insert("ALSA_CONFIG_PATH", config.fileName());
    env.remove("CANBERRA_DEVICE");
    if (locale.isEmpty())
        env.remove("LC_ALL");
    else
        env.insert("LC_ALL", locale);

    // Where the big display sits in the window.
    QPoint display;
    {
        FormFixture f;
        display = f.window->STh->mapTo(f.window, f.window->STh->rect().center());
    }
    ScopedProcess program;
    program.setProcessEnvironment(env);
    program.start(copy.program(), {});
    QVERIFY(program.waitForStarted());
    const WId window = findWindowOf(program.processId(), windowCaption);
    QVERIFY2(window, "the program's window was not found");
    xdotool({"mousemove", "--window", QString::number(window), QString::number(display.x()),
             QString::number(display.y()), "click", "1"});

    QVERIFY2(QTest::qWaitFor([&pcm, compared] { return QFileInfo(pcm).size() >= compared; }, 20000),
             "no sound within 20 s");
    QFile heard(pcm);
    QVERIFY(heard.open(QIODevice::ReadOnly));
    QVERIFY2(heard.read(compared) == chime.data.first(compared), "another sound than the program's own chime played");
}

VESKER_TEST_MAIN(TestInstalledChime)
#include "tst_installedchime.moc"
