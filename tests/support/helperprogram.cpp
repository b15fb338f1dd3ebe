/*
 * Sets up the application with a sound handler that plays nothing, then creates, shows and finally
 * deletes its form.
 */
#include "helperprogram.h"

#include "commandinput.h"
#include "testhooks.h"
#include "veskform.h"

#include <QTimer>

HelperProgram::HelperProgram(int &argc, char **argv)
    : app(argc, argv)
{
    app.setTitle(QStringLiteral("Vesker Timer"));
    Platform::Testing::setPlaySoundHandler([](const char *, HMODULE, unsigned) { return true; });
}

HelperProgram::~HelperProgram()
{
    // Members are destroyed after this body, so app still exists here.
    delete Main;
}

void HelperProgram::showWindow()
{
    app.CreateForm(Main);
    Main->show();
}

int execReady()
{
    QTimer::singleShot(0, [] { report("ready"); });
    return QCoreApplication::exec();
}
