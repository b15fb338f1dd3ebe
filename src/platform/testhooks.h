#pragma once

// Seams for the tests: they fix the clock, take the sound and flash requests
// the form makes, and look at what the sound thread and the flashing are
// doing. The program itself never sets them.

#include "flashwindow.h"
#include "localtime.h"
#include "playsound.h"

#include <functional>

namespace Platform::Testing {

// While set, PlaySoundA hands its request here instead of to the sound
// thread. Pass nullptr to go back to the sound thread.
using PlaySoundHandler = std::function<bool(const char *sound, HMODULE module, unsigned flags)>;
void setPlaySoundHandler(PlaySoundHandler handler);

// Whether a sound requested by PlaySoundA is waiting to start or still
// playing. Asks no server.
bool isSoundPlaying();

// What the sound thread has done with the requests so far: a copy of
// Backend::SoundWorker::Progress, kept in step by playsound.cpp.
struct SoundProgress
{
    unsigned long long taken = 0; // requests the sound thread has taken up
    unsigned long long done = 0;  // requests carried out
    bool lastStarted = false;     // whether the last of them started a sound
    bool busy = false;            // a request is waiting or being carried out
};
SoundProgress soundProgress();

// While set, FlashWindowEx hands the request here instead of to the window
// system. Pass nullptr to go back.
using FlashWindowHandler = std::function<bool(const FLASHWINFO &info)>;
void setFlashWindowHandler(FlashWindowHandler handler);

// True while a flash started by FlashWindowEx is still going on and off; a
// mark left on afterwards is not a running flash.
bool isFlashing();

// While set, GetLocalTime reports what this returns instead of the system
// clock. Pass nullptr to go back to the system clock.
using LocalTimeSource = std::function<SYSTEMTIME()>;
void setLocalTimeSource(LocalTimeSource source);

}
