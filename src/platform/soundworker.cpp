#include "soundworker.h"

#include "canberrasound.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

namespace {
// Played in place of a file that cannot be played: the desktop theme's
// "task finished" event.
constexpr const char *defaultEvent = "complete";

// Shared between the GUI thread, the sound thread and the driver's threads
// that report a finished sound; every access holds the lock, and nobody
// holds it while talking to the sound system.
struct State
{
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Platform::SoundRequest> mailbox;
    bool working = false;
    // The token of the sound last started; it plays until its end is reported.
    std::uint64_t playingToken = 0;
    bool playing = false;
    std::uint64_t nextToken = 0;
    Platform::SoundProgress progress;
};

// Made with the thread and never destroyed: the thread may still be inside
// a stalled server when the program exits, and must not find its state gone.
State &state()
{
    static State *const s = new State;
    return *s;
}

void finished(std::uint64_t token)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    if (token == s.playingToken)
        s.playing = false;
}

// A fresh token, marked as the one playing until the driver says otherwise.
std::uint64_t startToken()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    s.playingToken = ++s.nextToken;
    s.playing = true;
    return s.playingToken;
}

void notStarted(std::uint64_t token)
{
    finished(token);
}

void stopped()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    s.playing = false;
}

bool carryOut(Platform::CanberraSound &sound, const Platform::SoundRequest &request)
{
    using Outcome = Platform::CanberraSound::Outcome;
    // A new request restarts: the sound still playing stops first.
    sound.cancel();
    if (request.stop) {
        stopped();
        return false;
    }
    Outcome outcome = Outcome::BadSound;
    if (!request.file.isEmpty()) {
        const std::uint64_t token = startToken();
        outcome = sound.playFile(request.file, token);
        if (outcome != Outcome::Started)
            notStarted(token);
    }
    // A server or device that is not there fails the default sound the same
    // way, and a hanging one would make us wait twice.
    if (outcome == Outcome::BadSound && request.fallback) {
        const std::uint64_t token = startToken();
        outcome = sound.playEvent(defaultEvent, token);
        if (outcome != Outcome::Started)
            notStarted(token);
    }
    return outcome == Outcome::Started;
}

void run()
{
    // Named for whoever looks at the process's threads.
    pthread_setname_np(pthread_self(), "vesker-sound");
    Platform::CanberraSound sound(finished);
    State &s = state();
    for (;;) {
        Platform::SoundRequest request;
        {
            std::unique_lock guard(s.lock);
            s.wake.wait(guard, [&s] { return s.mailbox.has_value(); });
            request = std::move(*s.mailbox);
            s.mailbox.reset();
            s.working = true;
        }
        const bool started = carryOut(sound, request);
        const std::lock_guard guard(s.lock);
        s.working = false;
        ++s.progress.done;
        s.progress.lastStarted = started;
    }
}

void ensureThread()
{
    // Detached: a thread stuck in a stalled server must not keep the
    // process from exiting.
    static const bool started = [] {
        std::thread(run).detach();
        return true;
    }();
    (void)started;
}
}

void Platform::SoundWorker::post(SoundRequest request)
{
    State &s = state();
    {
        const std::lock_guard guard(s.lock);
        s.mailbox = std::move(request);
    }
    ensureThread();
    s.wake.notify_one();
}

bool Platform::SoundWorker::isBusyOrPlaying()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    return s.mailbox.has_value() || s.working || s.playing;
}

Platform::SoundProgress Platform::SoundWorker::progress()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    SoundProgress p = s.progress;
    p.busy = s.mailbox.has_value() || s.working;
    return p;
}
