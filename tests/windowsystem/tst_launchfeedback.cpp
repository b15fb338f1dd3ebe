// The end of a launch as the desktop sees it on X11: the real program,
// started with a launch id as a desktop's launcher starts it, names that id
// on its window and sends the startup-notification "remove" for it, written
// so that the launcher's monitor reads back the very id it handed out.
#include "scopedprocess.h"
#include "startupmessages.h"
#include "testmain.h"
#include "xtools.h"

#include <QProcess>
#include <QProcessEnvironment>

class TestLaunchFeedback : public QObject
{
    Q_OBJECT

private slots:
    void launchEndsWithItsOwnId_data();
    void launchEndsWithItsOwnId();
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
}

void TestLaunchFeedback::launchEndsWithItsOwnId_data()
{
    QTest::addColumn<QString>("id");

    QTest::newRow("plain") << "launcher/vesker/1-0-host_TIME42";
    // GNOME Shell puts the entry's name in the id, spaces and all.
    QTest::newRow("spaces") << "gnome-shell/Vesker Timer/31149-0-host_TIME831047";
    QTest::newRow("quote and backslash") << R"(kde/a "b"\c_TIME7)";
}

void TestLaunchFeedback::launchEndsWithItsOwnId()
{
    QFETCH(QString, id);

    StartupMonitor monitor;
    QVERIFY(monitor.usable());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESKTOP_STARTUP_ID", id);
    env.insert("QT_QPA_PLATFORM", "xcb");
    ScopedProcess program;
    program.setProcessEnvironment(env);
    program.start(VESKER_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    const WId window = findWindowOf(program.processId(), QStringLiteral("Vesk Timer"));
    QVERIFY2(window, "the program's window was not found");
    QCOMPARE(QString::fromUtf8(startupIdOf(window)), id);

    QTRY_VERIFY_WITH_TIMEOUT(!monitor.messages().isEmpty(), 10000);
    const QList<StartupMessage> seen = monitor.messages();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].type, QStringLiteral("remove"));
    QVERIFY2(seen[0].values.value("ID") == id, seen[0].raw.constData());
}

VESKER_TEST_MAIN(TestLaunchFeedback)
#include "tst_launchfeedback.moc"
