// Stands in for the real window in the start-up tests: creating it fails.
// It reports every error box the program shows on stdout and closes it.
#include "exception.h"
#include "veskform.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

// Builds a main window whose constructor arms a box watcher and then throws, so the program's own
// start-up error handling runs with no window. The watcher prints one line per box and clicks it
// away, which lets the blocked program run on to its exit.
TMain *Main = nullptr;

namespace {
void reportBoxes()
{
    // Owned by the application object, the timer outlives the constructor that throws and still
    // fires inside the box's own event loop.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Counts visible top-level windows besides the box; the test expects 0.
        int windows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows += w != box && w->isVisible();
        std::printf("box|%s|%s|%d|%d|%d\n", qPrintable(box->windowTitle()), qPrintable(box->text()), int(box->icon()),
                    int(box->buttons().size()), windows);
        std::fflush(stdout);
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(5);
}
}

TMain::TMain(QWidget *Owner)
    : TForm(Owner)
{
    reportBoxes();
#ifdef FAIL_WITH_FOREIGN_EXCEPTION
    // A plain int is no Exception, so the box text comes out empty.
    throw 42;
#else
    throw Exception(QStringLiteral("Window definition not found"));
#endif
}

TMain::TMain(QWidget *Owner, int Dummy)
    : TForm(Owner, Dummy)
{
}
void TMain::Main_OnShow(TObject *) {}
void TMain::SecTimer_OnTimer(TObject *) {}
void TMain::BTstartH_OnClick(TObject *) {}
void TMain::RGsetMax(TObject *) {}
void TMain::BTsetMax(TObject *) {}
void TMain::BTclearSet(TObject *) {}
void TMain::SThtestNoise(TObject *) {}
void TMain::displaystatus() {}
void TMain::displaytime() {}
void TMain::signalend(int) {}
