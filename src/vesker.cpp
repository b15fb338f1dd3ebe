/*
 * Creates the main form and runs the application, showing an exception that escapes from there
 * before the program ends.
 */
#include "application.h"
#include "veskform.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        Application->setTitle(QStringLiteral("Vesker Timer"));
        Application->CreateForm(Main);
        Application->Run();
    } catch (const Exception &error) {
        Application->ShowException(&error);
    } catch (...) {
        try {
            // ShowException takes an Exception, so anything else thrown is shown as one.
            throw Exception(QString());
        } catch (const Exception &error) {
            Application->ShowException(&error);
        }
    }
    return 0;
}
