// The real window and its end-of-set signal in a desktop session, for tests
// that watch the mark from outside. Unlike a click, nothing here asks the
// desktop to activate the window. Reads commands from stdin, one a line:
//   other  shows a second window, "Other"
//   start  starts the "Test" set (chosen at start-up) as its button's
//          Space key would, without any mouse event
// and reports on stdout "ready" once shown and "sets N" when the set count
// changes.
#include "platform/application.h"
#include "platform/playsound.h"
#include "veskform.h"

#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
void report(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    app.setTitle(QStringLiteral("Vesker Timer"));
    Platform::setPlaySoundHandler([](const char *, HMODULE, unsigned) { return true; });
    Application->CreateForm(Main);
    Main->show();

    Main->BTmaximum->click();
    QRadioButton *test = Main->RGsetMaxMinutes->itemButton(0);
    if (!test)
        return 2;
    test->click();

    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "other")
                other.show();
            else if (command == "start")
                Main->BTstartH->click();
        }
    });

    int reported = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        if (setsDone != reported) {
            reported = setsDone;
            report(qPrintable(QStringLiteral("sets %1").arg(reported)));
        }
    });
    counter.start(50);

    QTimer::singleShot(0, [] { report("ready"); });
    app.exec();
    delete Main;
    return 0;
}
