/*
 * Declares a window whose controls are public, so outside code can click them directly, while the
 * timer state sits in globals instead of the object. Two windows would therefore share one state.
 */
#pragma once

#include "button.h"
#include "form.h"
#include "localtime.h"
#include "radiogroup.h"
#include "statictext.h"
#include "timer.h"

class TMain : public TForm
{
    Q_OBJECT

public:
    TButton *BTstartH = nullptr;
    TStaticText *STh = nullptr;
    TTimer *SecTimer = nullptr;
    TButton *BTmaximum = nullptr;
    TRadioGroup *RGsetMaxMinutes = nullptr;
    TButton *BTcurset = nullptr;
    TStaticText *STtime = nullptr;
    TStaticText *STstatus = nullptr;

public slots:
    void Main_OnShow(TObject *Sender);
    void SecTimer_OnTimer(TObject *Sender);
    void BTstartH_OnClick(TObject *Sender);
    void RGsetMax(TObject *Sender);
    void BTsetMax(TObject *Sender);
    void BTclearSet(TObject *Sender);
    void SThtestNoise(TObject *Sender);
    void displaystatus();
    void displaytime();

private:
    void signalend(int soundOnly);

public:
    explicit TMain(QWidget *Owner);
    TMain(QWidget *Owner, int Dummy);
};

// Set through CreateForm(Main), so use it only after that call; the test helper deletes it once
// app.exec() returns.
extern TMain *Main;

// Timer state, shared by every handler.
inline constexpr int durationCount = 18;
// Valid indexes run from 0 to 17.
extern const int durationMins[durationCount];
extern int secsLeft;
extern int maxSecs;
extern int defaultItem;
extern int running;
// The test helper polls this every 50 ms, so two changes between polls give one report, with the
// latest value.
extern int setsDone;
extern SYSTEMTIME startTime;
extern SYSTEMTIME endTime;
extern char textBuf[1024];
