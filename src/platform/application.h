#pragma once

#include "exception.h"

#include <QApplication>
#include <QPointer>
#include <functional>

#include "form.h"

// The program's application object: owns Qt's application, the title shown
// on error boxes, and the main window.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    void Initialize();

    void setTitle(const QString &title);
    QString title() const { return appTitle; }

    // Creates the window from its definition and, for the first one, makes
    // it the main window. The window is not shown.
    template<class Form>
    void CreateForm(Form *&reference)
    {
        reference = new Form(nullptr);
        adoptForm(reference);
    }

    // Shows the main window and dispatches events until it is closed.
    void Run();

    // A modal error box: caption is the title, text is the message.
    void ShowException(const Exception *error);

    // Runs one event handler; whatever it throws is shown and dispatching
    // goes on. Every event source of the platform calls its handlers here.
    void handleEvent(const std::function<void()> &handler);

    TForm *mainForm() const { return mainWindow; }

private:
    void adoptForm(TForm *form);

    QString appTitle;
    QPointer<TForm> mainWindow;
};

extern TApplication *Application;

// The text the exception display shows for a message.
QString exceptionText(const QString &message);
