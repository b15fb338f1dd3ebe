// Where the program's window opens on screens of several sizes and scales:
// each case starts its own X server of that size with a window manager, runs
// the program on it and reads the window's frame from the X server.
#include "commandrunner.h"
#include "scopedprocess.h"
#include "testmain.h"
#include "waitfor.h"
#include "windowfocus.h"
#include "xserver.h"
#include "xtools.h"

#include <QRect>
#include <QRegularExpression>

namespace {

// What a tool run on the case's display printed.
QString output(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    return runCommand(program, args, env).text();
}

int number(const QString &text, const QString &label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The window's frame in device pixels: its client area as the X server has
// it and the frame extents the window manager published; empty while the
// window manager has not framed it yet.
QRect frameOf(const QString &window, const QProcessEnvironment &env)
{
    const QString extents = output("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}, env);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!m.hasMatch())
        return {};
    const QString info = output("xwininfo", {"-id", window}, env);
    const int left = m.captured(1).toInt(), right = m.captured(2).toInt();
    const int top = m.captured(3).toInt(), bottom = m.captured(4).toInt();
    const QRect client(number(info, "Absolute upper-left X"), number(info, "Absolute upper-left Y"),
                       number(info, "Width"), number(info, "Height"));
    if (client.width() <= 0)
        return {};
    return client.adjusted(-left, -top, right, bottom);
}

QString describe(const QRect &r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void windowOpensWithWholeFrameOnScreen_data();
    void windowOpensWithWholeFrameOnScreen();
};

void TestPlacement::windowOpensWithWholeFrameOnScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale"); // QT_SCALE_FACTOR, none if empty
    QTest::addColumn<QString>("dpi");   // the X resource Xft.dpi, none if empty
    QTest::addColumn<qreal>("ratio");   // device pixels per unit that gives
    // -1: the stored place is kept on that axis; otherwise the frame ends
    // at the screen's edge on it, up to this many device pixels short (a
    // scaled window moves by whole units, two pixels at scale 2).
    QTest::addColumn<int>("slackX");
    QTest::addColumn<int>("slackY");

    QTest::newRow("1280x1024: stored place") << QSize(1280, 1024) << ""
                                             << "" << 1.0 << -1 << -1;
    QTest::newRow("1024x768: stored place") << QSize(1024, 768) << ""
                                            << "" << 1.0 << -1 << -1;
    QTest::newRow("1280x1024 at scale 2: up and left") << QSize(1280, 1024) << "2"
                                                       << "" << 2.0 << 1 << 1;
    QTest::newRow("1280x1024 at 192 dpi: up and left") << QSize(1280, 1024) << ""
                                                       << "192" << 2.0 << 1 << 1;
    QTest::newRow("800x600: up only") << QSize(800, 600) << ""
                                      << "" << 1.0 << -1 << 0;
    QTest::newRow("640x480: up and left") << QSize(640, 480) << ""
                                          << "" << 1.0 << 0 << 0;
    // At 150 % (Xft.dpi 144, as desktops set it) a unit is a pixel and a
    // half, and where the frame's far edge falls in a unit depends on the
    // screen's size: three sizes in a row meet every case on both axes.
    QTest::newRow("900x700 at 144 dpi: up and left") << QSize(900, 700) << ""
                                                     << "144" << 1.5 << 2 << 2;
    QTest::newRow("901x701 at 144 dpi: up and left") << QSize(901, 701) << ""
                                                     << "144" << 1.5 << 2 << 2;
    QTest::newRow("902x702 at 144 dpi: up and left") << QSize(902, 702) << ""
                                                     << "144" << 1.5 << 2 << 2;
}

void TestPlacement::windowOpensWithWholeFrameOnScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(QString, dpi);
    QFETCH(qreal, ratio);
    QFETCH(int, slackX);
    QFETCH(int, slackY);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI"})
        env.remove(name);
    XServer server;
    const QString display = server.start(screen, env);
    QVERIFY2(!display.isEmpty(), qPrintable(server.log()));
    env.insert("DISPLAY", display);

    ScopedProcess windowManager;
    windowManager.setProcessEnvironment(env);
    windowManager.start("openbox", {"--sm-disable"});
    QTRY_VERIFY_WITH_TIMEOUT(output("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, env).contains("window id"), 20000);
    // Announced is not yet managing: openbox drops the map requests of its
    // first moments.
    XFocusClient managing(display.toLocal8Bit().constData());
    QVERIFY(managing.waitUntilManaging(20000));

    if (!dpi.isEmpty()) {
        // What xrdb would load: the resources live on the root window.
        output("xprop",
               {"-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", "Xft.dpi:\t" + dpi + "\n"},
               env);
        QVERIFY(output("xprop", {"-root", "RESOURCE_MANAGER"}, env).contains("Xft.dpi"));
    }
    QProcessEnvironment programEnv = env;
    programEnv.insert("QT_QPA_PLATFORM", "xcb");
    if (!scale.isEmpty())
        programEnv.insert("QT_SCALE_FACTOR", scale);
    ScopedProcess program;
    program.setProcessEnvironment(programEnv);
    program.start(VESKER_PROGRAM, {});
    const WId found = findWindowOf(program.processId(), windowCaption, 20000, env);
    QVERIFY2(found, "the program's window did not appear");
    const QString window = QString::number(found);

    const QRect area(QPoint(0, 0), screen);
    const auto verdict = [&](const QRect &frame) {
        if (frame.isEmpty())
            return QString("not framed yet");
        if (!area.contains(frame))
            return QString("frame %1 not on the %2 screen").arg(describe(frame), describe(area));
        if (slackX < 0 ? frame.x() != qRound(477 * ratio) : area.right() - frame.right() > slackX)
            return QString("frame %1: wrong place across").arg(describe(frame));
        if (slackY < 0 ? frame.y() != qRound(387 * ratio) : area.bottom() - frame.bottom() > slackY)
            return QString("frame %1: wrong place down").arg(describe(frame));
        return QString("on screen");
    };
    COMPARE_WITHIN(verdict(frameOf(window, env)), QStringLiteral("on screen"), 30000);
    // Scaled as asked: the client area is the stored one times the ratio.
    const QString info = output("xwininfo", {"-id", window}, env);
    QCOMPARE(QSize(number(info, "Width"), number(info, "Height")), QSize(189, 217) * ratio);
}

VESKER_TEST_MAIN(TestPlacement)
#include "tst_placement.moc"
