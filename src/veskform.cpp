/*
 * Runs a countdown that SecTimer lowers by one each tick while running is 1, signalling the end
 * and counting a set when it reaches zero. The length comes from the radio group, whose entry
 * index is also the index into durationMins. Some handlers are also called directly with a null
 * Sender, which skips the steps meant for a user's action. Captions are formatted in the shared
 * textBuf, so each must be handed to its label before the next is built.
 */
#include "veskform.h"

#include "flashwindow.h"
#include "inttostr.h"
#include "messagedlg.h"
#include "playsound.h"
#include "ui_veskform.h"

#include <cstdio>
#include <cstring>

TMain *Main = nullptr;

const int durationMins[durationCount] = {1, 5, 7, 10, 11, 12, 13, 15, 17, 20, 21, 22, 23, 24, 25, 30, 60, 120};
int secsLeft = 0;
int maxSecs = 0;
int defaultItem = 0;
int running = 0;
int setsDone = 0;
SYSTEMTIME startTime = {};
SYSTEMTIME endTime = {};
char textBuf[1024] = {};

namespace {
// Big display: minutes and seconds, minutes growing past two digits.
void formatMinSec(int secs)
{
    // 7200 seconds, the longest length in the table, show as 120:00.
    std::snprintf(textBuf, sizeof textBuf, "%02d:%02d", secs / 60, secs % 60);
}

// 12-hour clock without AM or PM; midnight stays 00.
int hour12(int hour)
{
    return hour <= 12 ? hour : hour - 12;
}

QString setCountCaption(int count)
{
    return QStringLiteral("Completed Sets: ") + IntToStr(count);
}
}

TMain::TMain(QWidget *Owner)
    : TForm(Owner)
{
    Ui::TMain definition;
    definition.setupUi(this);
    RGsetMaxMinutes = definition.RGsetMaxMinutes;
    BTstartH = definition.BTstartH;
    STh = definition.STh;
    BTmaximum = definition.BTmaximum;
    BTcurset = definition.BTcurset;
    STtime = definition.STtime;
    STstatus = definition.STstatus;
    // Non-visual, so it lives beside the definition rather than in it.
    SecTimer = new TTimer(this);
    SecTimer->setObjectName(QStringLiteral("SecTimer"));
    connect(SecTimer, &TTimer::OnTimer, this, &TMain::SecTimer_OnTimer);
}

TMain::TMain(QWidget *Owner, int Dummy)
    : TForm(Owner, Dummy)
{
}

void TMain::Main_OnShow(TObject *)
{
    RGsetMaxMinutes->clearItems();
    RGsetMaxMinutes->addItem(QStringLiteral("Test"));
    setsDone = 0;
    defaultItem = -1;
    // Entry 0 is already there as "Test", so starting at 1 keeps the entries in step with
    // durationMins.
    for (int i = 1; i < durationCount; ++i) {
        std::snprintf(textBuf, sizeof textBuf, "%d", durationMins[i]);
        RGsetMaxMinutes->addItem(QString::fromLatin1(textBuf));
        if (durationMins[i] == 21) {
            defaultItem = i;
            RGsetMaxMinutes->setItemIndex(i);
        }
    }
    if (defaultItem == -1) {
        // Entry 9 is 20 minutes; it is used only if 21 is taken out of the table.
        defaultItem = 9;
        RGsetMaxMinutes->setItemIndex(9);
    }
    RGsetMax(nullptr);
    BTclearSet(nullptr);
    SecTimer->setEnabled(true);
    SecTimer->setInterval(1000);
    running = 0;
    secsLeft = 0;
}

void TMain::SecTimer_OnTimer(TObject *)
{
    displaytime();
    // The timer also ticks while no countdown runs, to keep the clock current.
    if (running != 1)
        return;
    --secsLeft;
    if (secsLeft <= 0) {
        // This sets endTime, so it must come before displaystatus() shows it.
        signalend(0);
        BTstartH->setCaption(QStringLiteral("Start"));
        running = 0;
        secsLeft = 0;
        ++setsDone;
        BTcurset->setCaption(setCountCaption(setsDone));
        displaystatus();
    }
    formatMinSec(secsLeft);
    STh->setCaption(QString::fromLatin1(textBuf));
}

void TMain::BTstartH_OnClick(TObject *)
{
    if (running == 0) {
        GetLocalTime(&startTime);
        displaystatus();
        running = 1;
        // Restart begins from the full length too, not from what was left at Stop. The "Test"
        // entry gives a maxSecs of 60 and counts down from 5 instead.
        secsLeft = maxSecs == 60 ? 5 : maxSecs;
        BTstartH->setCaption(QStringLiteral("Stop"));
    } else {
        running = 0;
        BTstartH->setCaption(QStringLiteral("Restart"));
    }
}

void TMain::RGsetMax(TObject *Sender)
{
    if (Sender) {
        // A picked length ends any countdown. With running at 0 the call below takes its start
        // branch, noting the start time, and the lines after it stop the countdown again.
        running = 0;
        BTstartH_OnClick(nullptr);
        running = 0;
        BTstartH->setCaption(QStringLiteral("Start"));
    }
    // An index of -1, as BTsetMax() leaves it, must not reach the durationMins lookup below.
    if (RGsetMaxMinutes->itemIndex() < 0 || RGsetMaxMinutes->itemIndex() > durationCount - 1)
        RGsetMaxMinutes->setItemIndex(defaultItem);
    maxSecs = durationMins[RGsetMaxMinutes->itemIndex()] * 60;
    RGsetMaxMinutes->setVisible(false);
    formatMinSec(maxSecs);
    STh->setCaption(QString::fromLatin1(textBuf));
    displaytime();
}

void TMain::BTsetMax(TObject *)
{
    // The group raises nothing for an entry already selected, so without this the user could not
    // pick the current length again and have OnClick raised.
    RGsetMaxMinutes->setItemIndex(-1);
    RGsetMaxMinutes->setVisible(true);
    RGsetMaxMinutes->BringToFront();
}

void TMain::BTclearSet(TObject *Sender)
{
    // Main_OnShow() passes null to clear the count without asking.
    if (Sender) {
        if (MessageDlg(QStringLiteral("Clear the set count?"), mtConfirmation, mbYes | mbNo, 0) == mrNo)
            return;
    }
    setsDone = 0;
    BTcurset->setCaption(setCountCaption(0));
}

void TMain::SThtestNoise(TObject *)
{
    signalend(1);
}

void TMain::displaystatus()
{
    std::snprintf(textBuf, sizeof textBuf, "Start: %02d:%02d:%02d   End: %02d:%02d:%02d", hour12(startTime.wHour),
                  startTime.wMinute, startTime.wSecond, hour12(endTime.wHour), endTime.wMinute, endTime.wSecond);
    STstatus->setCaption(QString::fromLatin1(textBuf));
}

void TMain::displaytime()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::snprintf(textBuf, sizeof textBuf, "Time: %02d:%02d:%02d   CurMax: %2d", hour12(now.wHour), now.wMinute,
                  now.wSecond, maxSecs / 60);
    STtime->setCaption(QString::fromLatin1(textBuf));
}

void TMain::signalend(int soundOnly)
{
    PlaySoundA("\\WINDOWS\\Media\\tada.wav", nullptr, SND_FILENAME | SND_ASYNC);
    // The noise test stops here, so it neither flashes the window nor changes endTime.
    if (soundOnly == 1)
        return;
    FLASHWINFO flash;
    std::memset(&flash, 0, sizeof flash);
    flash.cbSize = sizeof flash;
    flash.hwnd = Handle();
    flash.dwFlags = FLASHW_CAPTION | FLASHW_TRAY;
    flash.uCount = 2;
    flash.dwTimeout = 0;
    FlashWindowEx(&flash);
    GetLocalTime(&endTime);
}
