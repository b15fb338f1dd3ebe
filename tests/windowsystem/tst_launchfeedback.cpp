// The end of a launch as the desktop sees it on X11: the real program,
// started with a launch id as a desktop's launcher starts it, names that id
// on its window and sends the startup-notification "remove" for it, written
// so that the launcher's monitor reads back the very id it handed out. An id
// no launcher writes (too long, not UTF-8) ends as no id would: nothing on
// the window, no message.
#include "scopedprocess.h"
#include "startupmessages.h"
#include "testmain.h"
#include "waitfor.h"
#include "xtools.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

class TestLaunchFeedback : public QObject
{
    Q_OBJECT

private slots:
    void launchEndsWithItsOwnId_data();
    void launchEndsWithItsOwnId();
    void unusableIdIsDropped_data();
    void unusableIdIsDropped();
};

namespace {
QByteArray startupIdOf(WId window)
{
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    QByteArray value;
    if (!xcb_connection_has_error(x)) {
        const char *name = "_NET_STARTUP_ID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, std::uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                x, xcb_get_property(x, 0, xcb_window_t(window), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                nullptr);
            if (reply)
                value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(x);
    return value;
}

// The program, started with DESKTOP_STARTUP_ID set to `id` byte for byte
// (an environment Qt holds as text could not carry every id tried here).
void startWithId(ScopedProcess &program, const QByteArray &id)
{
    const QByteArray before = qgetenv("DESKTOP_STARTUP_ID");
    const bool wasSet = qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID");
    qputenv("DESKTOP_STARTUP_ID", id);
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("DESKTOP_STARTUP_ID", before);
        else
            qunsetenv("DESKTOP_STARTUP_ID");
    });
    program.start(VESKER_PROGRAM, {});
}
}

void TestLaunchFeedback::launchEndsWithItsOwnId_data()
{
    QTest::addColumn<QString>("id");

    QTest::newRow("plain") << "launcher/vesker/1-0-host_TIME42";
    // GNOME Shell puts the entry's name in the id, spaces and all.
    QTest::newRow("spaces") << "gnome-shell/Vesker Timer/31149-0-host_TIME831047";
    QTest::newRow("quote and backslash") << R"(kde/a "b"\c_TIME7)";
    QTest::newRow("UTF-8, 1024 bytes: the longest taken")
        << QString(QStringLiteral("launcher/Zeitmesser für Sätze/1-0-host_TIME") + QString(979, QLatin1Char('9')));
}

void TestLaunchFeedback::launchEndsWithItsOwnId()
{
    QFETCH(QString, id);

    StartupMonitor monitor;
    QVERIFY(monitor.usable());
    ScopedProcess program;
    startWithId(program, id.toUtf8());
    QVERIFY(program.waitForStarted());
    const WId window = findWindowOf(program.processId(), windowCaption);
    QVERIFY2(window, "the program's window was not found");
    QCOMPARE(QString::fromUtf8(startupIdOf(window)), id);

    VERIFY_WITHIN(!monitor.messages().isEmpty(), 30000);
    const QList<StartupMessage> seen = monitor.messages();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].type, QStringLiteral("remove"));
    QVERIFY2(seen[0].values.value("ID") == id, seen[0].raw.constData());
}

void TestLaunchFeedback::unusableIdIsDropped_data()
{
    QTest::addColumn<QByteArray>("id");

    QTest::newRow("1025 bytes") << QByteArray("launcher/vesker/1-0-host_TIME") + QByteArray(996, '7');
    QTest::newRow("100 kB, with newlines")
        << QByteArray("launcher/vesker/1-0-host_TIME") + QByteArray(50000, '\n') + QByteArray(50000, 'x');
    QTest::newRow("a byte that is no UTF-8") << QByteArray("launcher/vesker\xff/1-0-host_TIME42");
    QTest::newRow("a sequence cut short at the end") << QByteArray("launcher/vesker/1-0-host_TIME42\xc3");
    QTest::newRow("a UTF-16 surrogate written as UTF-8") << QByteArray("launcher/\xed\xa0\x80/1-0-host_TIME42");
}

void TestLaunchFeedback::unusableIdIsDropped()
{
    QFETCH(QByteArray, id);

    StartupMonitor monitor;
    QVERIFY(monitor.usable());
    ScopedProcess program;
    startWithId(program, id);
    QVERIFY(program.waitForStarted());
    const WId window = findWindowOf(program.processId(), windowCaption);
    QVERIFY2(window, "the program's window was not found");
    // Set before the window is mapped, so it would be there by now.
    QCOMPARE(startupIdOf(window), QByteArray());
    // The "remove" would follow the window's first exposure at once; a span
    // well past that passes without a message.
    QTest::qWait(2000);
    QCOMPARE(monitor.messages().size(), 0);
    QCOMPARE(program.state(), QProcess::Running);
}

VESKER_TEST_MAIN(TestLaunchFeedback)
#include "tst_launchfeedback.moc"
