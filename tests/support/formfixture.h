#pragma once

// With what a test of the window uses beside it: the sound and time hooks,
// the chooser's buttons and Qt Test's input.
#include "application.h"
#include "flashwindow.h"
#include "localtime.h"
#include "playsound.h"
#include "testhooks.h"
#include "veskform.h"

#include <QList>
#include <QRadioButton>
#include <QTest>
#include <QTime>

// A freshly created and shown main window with a fixed clock and recorders
// for sound and flash requests. The real one-second timer is switched off
// after the first showing, so a test decides when the clock ticks, unless
// the test asks for the timer's own ticks.
class FormFixture
{
public:
    // Who delivers the ticks: the test through tick(), or the window's real
    // one-second timer as well.
    enum class Ticks { FromTest, FromTimer };

    struct SoundRequest
    {
        QByteArray path;
        unsigned flags;
    };

    explicit FormFixture(QTime clock = QTime(10, 20, 30), Ticks ticks = Ticks::FromTest);
    ~FormFixture();

    FormFixture(const FormFixture &) = delete;
    FormFixture &operator=(const FormFixture &) = delete;

    static SYSTEMTIME systemTime(QTime time);

    // Module state as the program has it before the window is first shown.
    static void resetState();

    // One tick as the timer delivers it, through the window's binding; the
    // clock moves on by a second first.
    void tick(int count = 1);

    void clickStart();

    // Opens the chooser with "SetMax" and picks entry `index` the way a user
    // does: on the radio indicator. An entry that is not there fails the
    // test and returns false.
    bool choose(int index);

    QString display() const { return window->STh->caption(); }
    QString startCaption() const { return window->BTstartH->caption(); }
    QString counter() const { return window->BTcurset->caption(); }
    QString clockLine() const { return window->STtime->caption(); }
    QString statusLine() const { return window->STstatus->caption(); }

    TMain *window = nullptr;
    QTime now;
    QList<SoundRequest> sounds;
    QList<FLASHWINFO> flashes;
};
