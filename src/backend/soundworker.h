#pragma once

#include <QByteArray>

namespace Backend {
// A request for the sound thread: the file to play (its name's bytes). Where
// it cannot be played, or is empty (no such file), the desktop's default
// event sound plays instead.
struct SoundRequest
{
    QByteArray file;
};

// The sound thread: it owns the sound system's context, so that a sound
// server that hangs holds up only this thread. It sleeps until a request
// comes. A request that finds it stuck in the sound system for seconds goes
// to a fresh thread with a context of its own; the stuck one ends once the
// sound system lets it go. A request that could not start within a few
// seconds of being made (a server that answered only later) is dropped: it
// plays nothing, or is stopped as it starts.
namespace SoundWorker {
// Hands a request over and returns at once. A request still waiting is
// replaced: the newest wins.
void post(SoundRequest request);

// Whether a request is waiting or being carried out, or a sound it started
// has not ended yet (as the driver reports it, without asking the server).
bool isBusyOrPlaying();

// What the thread has done so far, read in one go. The tests' copy is
// Platform::Testing::SoundProgress, kept in step by playsound.cpp.
struct Progress
{
    unsigned long long taken = 0; // requests taken up (the newest of those waiting)
    unsigned long long done = 0;  // requests carried out
    bool lastStarted = false;     // whether the last of them started a sound
    bool busy = false;            // a request is waiting or being carried out
};
Progress progress();
}
}
