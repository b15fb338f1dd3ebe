// The icon, version and desktop identity compiled into the program, as the
// application object carries them after start-up.
#include "testmain.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>

class TestProgramResources : public QObject
{
    Q_OBJECT

private slots:
    void everySizeIsInTheWindowIcon_data();
    void everySizeIsInTheWindowIcon();
    void mainIconIs16ColourBuildingsOnTransparent();
    void identityMatchesDesktopEntry();
};

// The picture the window icon carries at exactly this size, not one scaled
// from another.
static QImage windowIconPicture(int size)
{
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.availableSizes().contains(QSize(size, size)))
        return QImage();
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TestProgramResources::everySizeIsInTheWindowIcon_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 48, 64})
        QTest::addRow("%d", size) << size;
    QTest::addRow("MAINICON") << 32;
}

void TestProgramResources::everySizeIsInTheWindowIcon()
{
    QFETCH(int, size);
    const QImage image = windowIconPicture(size);
    QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("no %1 px picture in the window icon").arg(size)));
    QCOMPARE(image.size(), QSize(size, size));
    // Not drawn over a background: the top-left corner is sky.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // The very picture the icon theme gets for this size.
    const QString themed = QStringLiteral(VESKER_ICON_THEME_DIR "/%1x%1/apps/" VESKER_ICON_NAME ".png").arg(size);
    // Compared as a pixmap holds it: premultiplied, as the window sends it.
    const QImage reference = QImage(themed).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!reference.isNull(), qPrintable(themed));
    QVERIFY(image == reference);
}

void TestProgramResources::mainIconIs16ColourBuildingsOnTransparent()
{
    const QImage image = windowIconPicture(32).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    QSet<QRgb> colours;
    int transparent = 0, blue = 0, yellow = 0, grey = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Transparency is all or nothing, as in a 16-colour icon's mask.
            QVERIFY2(qAlpha(p) == 0 || qAlpha(p) == 255, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            if (qAlpha(p) == 0) {
                ++transparent;
                continue;
            }
            colours.insert(p);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (b > r + 60 && b > g)
                ++blue;
            else if (r > 200 && g > 140 && b < 100)
                ++yellow;
            else if (qAbs(r - b) < 40 && qAbs(r - g) < 40 && r > 80)
                ++grey;
        }
    }
    QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size()) + " colours"));
    QVERIFY(transparent > 0);
    // Blue buildings with both lit and unlit windows.
    QVERIFY2(blue > (32 * 32 - transparent) / 2, qPrintable(QString::number(blue) + " blue pixels"));
    QVERIFY(yellow >= 8);
    QVERIFY(grey >= 8);
}

void TestProgramResources::identityMatchesDesktopEntry()
{
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(VESKER_EXPECTED_VERSION));
    QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"),
             QStringLiteral(VESKER_DESKTOP_ENTRY_NAME));
    // Setting a display name would make Qt append it to every window title.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

    QFile entry(QStringLiteral(VESKER_DESKTOP_ENTRY_FILE));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QString wmClass;
    for (const QByteArray &line : entry.readAll().split('\n')) {
        if (line.startsWith("StartupWMClass="))
            wmClass = QString::fromUtf8(line.mid(int(qstrlen("StartupWMClass="))));
    }
    // On X11 the window's WM_CLASS class is the application name.
    QCOMPARE(QCoreApplication::applicationName(), wmClass);
}

VESKER_TEST_MAIN(TestProgramResources)
#include "tst_programresources.moc"
