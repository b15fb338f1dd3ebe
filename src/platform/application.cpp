#include "application.h"

#include "form.h"
#include "programresources.h"

#include <QFont>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

TApplication *Application = nullptr;

namespace {
// Qt aborts with a core dump when it cannot reach a display. Say what is
// missing instead, before Qt tries.
void requireGraphicalSession(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            return;
    }
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    std::fprintf(stderr, "%s: needs a graphical session (no DISPLAY or WAYLAND_DISPLAY set)\n",
                 argc > 0 ? argv[0] : "vesker");
    std::exit(EXIT_FAILURE);
}

int &checkedArgc(int &argc, char **argv)
{
    requireGraphicalSession(argc, argv);
    return argc;
}
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(checkedArgc(argc, argv), argv)
{
    Application = this;
    applyProgramResources(*this);
    // The window definition names the classic UI faces; map them to the
    // metric-compatible free fonts.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

TApplication::~TApplication()
{
    delete mainWindow.data();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
}

void TApplication::setTitle(const QString &title)
{
    appTitle = title;
}

void TApplication::adoptForm(TForm *form)
{
    if (!mainWindow)
        mainWindow = form;
}

void TApplication::Run()
{
    if (!mainWindow)
        return;
    setQuitOnLastWindowClosed(false);
    connect(mainWindow, &TForm::closed, this, [] { QCoreApplication::quit(); });
    mainWindow->show();
    exec();
}

QString exceptionText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::ShowException(const Exception *error)
{
    QMessageBox box(QMessageBox::Critical, appTitle, exceptionText(error->Message), QMessageBox::Ok);
    box.exec();
}

void TApplication::HandleEvent(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Exception &error) {
        ShowException(&error);
    } catch (const std::exception &error) {
        const Exception shown(QString::fromLocal8Bit(error.what()));
        ShowException(&shown);
    } catch (...) {
        const Exception shown{QString()};
        ShowException(&shown);
    }
}
