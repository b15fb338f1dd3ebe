#pragma once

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

    explicit FormFixture(QTime clock = QTime(10, 20, 30), Ticks ticks = Ticks::FromTest)
        : now(clock)
    {
        resetState();
        Platform::Testing::setLocalTimeSource([this] { return systemTime(now); });
        Platform::Testing::setPlaySoundHandler([this](const char *path, HMODULE, unsigned flags) {
            sounds.append({QByteArray(path), flags});
            return true;
        });
        Platform::Testing::setFlashWindowHandler([this](const FLASHWINFO &info) {
            flashes.append(info);
            return true;
        });
        Application->CreateForm(Main);
        window = Main;
        window->show();
        if (ticks == Ticks::FromTest)
            window->SecTimer->setEnabled(false);
    }

    ~FormFixture()
    {
        delete window;
        Main = nullptr;
        Platform::Testing::setLocalTimeSource(nullptr);
        Platform::Testing::setPlaySoundHandler(nullptr);
        Platform::Testing::setFlashWindowHandler(nullptr);
    }

    FormFixture(const FormFixture &) = delete;
    FormFixture &operator=(const FormFixture &) = delete;

    static SYSTEMTIME systemTime(QTime time)
    {
        SYSTEMTIME st = {};
        st.wYear = 2026;
        st.wMonth = 12;
        st.wDay = 18;
        st.wDayOfWeek = 5;
        st.wHour = std::uint16_t(time.hour());
        st.wMinute = std::uint16_t(time.minute());
        st.wSecond = std::uint16_t(time.second());
        st.wMilliseconds = std::uint16_t(time.msec());
        return st;
    }

    // Module state as the program has it before the window is first shown.
    static void resetState()
    {
        secsLeft = maxSecs = defaultItem = running = setsDone = 0;
        startTime = endTime = SYSTEMTIME{};
    }

    // One tick as the timer delivers it, through the window's binding; the
    // clock moves on by a second first.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            now = now.addSecs(1);
            emit window->SecTimer->OnTimer(window->SecTimer);
        }
    }

    void clickStart() { QTest::mouseClick(window->BTstartH, Qt::LeftButton); }

    // Opens the chooser with "SetMax" and picks entry `index` the way a user
    // does: on the radio indicator. An entry that is not there fails the
    // test and returns false.
    bool choose(int index)
    {
        QTest::mouseClick(window->BTmaximum, Qt::LeftButton);
        QRadioButton *entry = window->RGsetMaxMinutes->itemButton(index);
        if (!entry) {
            QTest::qFail(qPrintable(QStringLiteral("the chooser has no entry %1").arg(index)), __FILE__, __LINE__);
            return false;
        }
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(8, entry->height() / 2));
        return true;
    }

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
