// The real program natively on Wayland, as the compositor sees it and as
// its own process maps it: where the compositor frames the window
// (xdg-decoration: sway, KWin) Qt's own frame and with it Qt's EGL stack
// (Mesa, LLVM) stay out, whoever chose the platform, unless the user set
// Qt's switch for it (then Qt's own rules apply); and the window keeps its fixed size, floating on a
// tiling compositor instead of filling a tile.
#include "clientenvironment.h"
#include "commandrunner.h"
#include "desktopsession.h"
#include "displayservers.h"
#include "processinfo.h"
#include "programnames.h"
#include "requireprograms.h"
#include "scopedprocess.h"
#include "testmain.h"
#include "xserver.h"

#include <QProcessEnvironment>
#include <QSize>

class TestWaylandWindow : public QObject
{
    Q_OBJECT

private slots:
    void fixedSizeWithoutQtsFrame_data();
    void fixedSizeWithoutQtsFrame();
};

namespace {
enum Server { Sway, SwayScaled, Kwin, Weston };

// What the program has mapped: Qt's own frame, and Qt's EGL buffer
// integration or Mesa's driver stack.
struct Mapped
{
    bool ownFrame = false;
    bool gl = false;
};

Mapped mappedBy(qint64 pid)
{
    const QByteArray all = ProcessInfo(pid).mappedFiles();
    return {all.contains("wayland-decoration-client"),
            all.contains("wayland-graphics-integration-client") || all.contains("libLLVM")
                || all.contains("libEGL_mesa")};
}

// KWin's size of the program's window, without its frame (KWin 5 gives it
// as the size of its buffer, KWin 6 in clientGeometry).
QSize kwinClientSize(DesktopSession &session, qint64 pid)
{
    QStringList printed;
    const QString script =
        QStringLiteral(
            "var all = workspace.clientList();\n"
            "for (var i = 0; i < all.length; ++i)\n"
            "    if (all[i].pid == %1 && all[i].caption == '%2') {\n"
            "        var g = all[i].clientGeometry !== undefined ? all[i].clientGeometry : all[i].bufferGeometry;\n"
            "        print(g.width + ' ' + g.height); }\n")
            .arg(pid)
            .arg(windowCaption);
    if (!session.kwinScript(script, &printed) || printed.size() != 1)
        return {};
    const QStringList numbers = printed.first().split(QLatin1Char(' '));
    return numbers.size() == 2 ? QSize(numbers[0].toInt(), numbers[1].toInt()) : QSize();
}
}

void TestWaylandWindow::fixedSizeWithoutQtsFrame_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("platform");   // QT_QPA_PLATFORM, if set
    QTest::addColumn<QString>("decoration"); // QT_WAYLAND_DISABLE_WINDOWDECORATION, if set
    QTest::addColumn<bool>("ownFrame");
    // Qt's EGL stack stays out (the program's doing); elsewhere it is Qt's
    // own choice (Qt 6.4 loads it for its frame, Qt 6.8 and 6.11 do not).
    QTest::addColumn<bool>("withoutGl");

    // As many users of sway and other compositors set it for all Qt programs.
    QTest::newRow("sway, QT_QPA_PLATFORM=wayland") << int(Sway) << "wayland" << QString() << false << true;
    // At scale 2 beside an X server without Xft.dpi the program chooses Wayland.
    QTest::newRow("sway at scale 2 beside an X server, chosen")
        << int(SwayScaled) << QString() << QString() << false << true;
    QTest::newRow("KWin, QT_QPA_PLATFORM=wayland") << int(Kwin) << "wayland" << QString() << false << true;
    // The user's own setting stays; the frame is still sway's.
    QTest::newRow("sway, QT_QPA_PLATFORM=wayland, the switch set to 0 by the user") << int(Sway) << "wayland"
                                                                                    << "0" << false << false;
    // weston draws no frames: Qt's own frame is all there is.
    QTest::newRow("weston, QT_QPA_PLATFORM=wayland: Qt's frame")
        << int(Weston) << "wayland" << QString() << true << false;
}

void TestWaylandWindow::fixedSizeWithoutQtsFrame()
{
    QFETCH(int, server);
    QFETCH(QString, platform);
    QFETCH(QString, decoration);
    QFETCH(bool, ownFrame);
    QFETCH(bool, withoutGl);
    const bool sway = server == Sway || server == SwayScaled;
    if (sway)
        REQUIRE_PROGRAMS("sway", "Xvfb");
    if (server == Weston)
        REQUIRE_PROGRAMS("weston");
    if (server == Kwin)
        REQUIRE_DESKTOP(DesktopSession::Kde);

    Compositor compositor(server == Weston ? Compositor::Weston : Compositor::Sway, server == SwayScaled ? 2 : 1);
    DesktopSession session(DesktopSession::Kde);
    XServer xserver;
    QProcessEnvironment env = cleanEnvironment();
    if (server == Kwin) {
        QVERIFY2(session.start(), qPrintable(session.log()));
        env = asProgramRuns(session.environment());
    } else {
        QVERIFY2(compositor.start(), qPrintable(compositor.log()));
        env.insert("WAYLAND_DISPLAY", compositor.socket());
    }
    if (server == SwayScaled) {
        QVERIFY2(!xserver.start().isEmpty(), qPrintable(xserver.log()));
        env.insert("DISPLAY", xserver.display());
    }
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    if (!decoration.isEmpty())
        env.insert("QT_WAYLAND_DISABLE_WINDOWDECORATION", decoration);

    ScopedProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VESKER_PROGRAM), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const qint64 pid = program.processId();
    // The client area's fixed size, in the output's logical pixels.
    const QSize fixed(189, 217);
    if (sway) {
        Compositor::View view;
        const auto shown = [&] {
            view = compositor.view(windowCaption);
            return program.state() != QProcess::Running || (view.found && view.pid == pid && !view.size.isEmpty());
        };
        QVERIFY2(QTest::qWaitFor(shown, 30000), qPrintable(compositor.log()));
        QVERIFY2(program.state() == QProcess::Running, qPrintable(program.readAllStandardError()));
        QVERIFY2(view.floating, "sway tiled the window");
        QCOMPARE(view.size, fixed);
    } else if (server == Kwin) {
        QSize size;
        QTRY_VERIFY2_WITH_TIMEOUT(program.state() != QProcess::Running
                                      || !(size = kwinClientSize(session, pid)).isEmpty(),
                                  qPrintable(session.log().right(2000)), 30000);
        QVERIFY2(program.state() == QProcess::Running, qPrintable(program.readAllStandardError()));
        QCOMPARE(size, fixed);
    } else {
        // weston tells nothing of its windows: Qt has drawn once it has
        // loaded what it draws with.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() != QProcess::Running || mappedBy(pid).ownFrame == ownFrame, 30000);
        QVERIFY2(program.state() == QProcess::Running, qPrintable(program.readAllStandardError()));
    }
    const Mapped mapped = mappedBy(pid);
    QCOMPARE(mapped.ownFrame, ownFrame);
    if (withoutGl)
        QVERIFY2(!mapped.gl, "Qt loaded its EGL stack for a window the compositor frames");
}

VESKER_TEST_MAIN(TestWaylandWindow)
#include "tst_waylandwindow.moc"
