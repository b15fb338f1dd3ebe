#include "application.h"

#include "form.h"
#include "launchfeedback.h"
#include "messagedlg.h"
#include "programresources.h"
#include "windowsystem.h"

#include <QFont>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <utility>

TApplication *Application = nullptr;

namespace {
const char *programName = "vesker";

[[noreturn]] void exitWithMessage(const QByteArray &text)
{
    std::fprintf(stderr, "%s: %s\n", programName, text.constData());
    std::exit(EXIT_FAILURE);
}

// Qt aborts with a core dump when it cannot reach a display. Say what is
// missing in one line instead: before Qt tries when the session offers no
// usable window system, and from Qt's fatal message when it fails anyway.
void requireGraphicalSession(int argc, char **argv)
{
    if (argc > 0)
        programName = argv[0];
    const QByteArray problem = Backend::chooseWindowSystem(argc, argv);
    if (!problem.isEmpty())
        exitWithMessage(problem);
}

// While the platform starts, its messages are held back: on failure they are
// replaced by the one line above, on success they are passed on.
struct HeldMessage
{
    QtMsgType type;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler passOn = nullptr;

void holdStartupMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtFatalMsg)
        exitWithMessage(Backend::windowSystemFailure());
    heldMessages.append({type, text});
}

int &checkedArgc(int &argc, char **argv)
{
    requireGraphicalSession(argc, argv);
    Backend::takeLaunchIds();
    // The window repaints two small texts a second; sending them through the
    // X socket costs less than the shared-memory round trip each repaint
    // otherwise waits for (about half the wake-ups while counting down).
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // Nothing in the program takes typed text, so an input method has
    // nothing to do; Qt would still load and set one up (on X11 its compose
    // plugin) before the window maps.
    if (!qEnvironmentVariableIsSet("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "none");
    passOn = qInstallMessageHandler(holdStartupMessage);
    return argc;
}

void releaseStartupMessages()
{
    qInstallMessageHandler(passOn);
    const QMessageLogContext context;
    for (const HeldMessage &message : std::exchange(heldMessages, {})) {
        if (passOn)
            passOn(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message.text));
    }
}
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(checkedArgc(argc, argv), argv)
{
    Backend::windowSystemStarted();
    releaseStartupMessages();
    Application = this;
    Backend::applyProgramResources(*this);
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

void TApplication::Initialize() {}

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
    makeRoomForCaption(box);
    box.exec();
}

void TApplication::handleEvent(const std::function<void()> &handler)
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
