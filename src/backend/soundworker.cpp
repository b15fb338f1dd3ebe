#include "soundworker.h"

#include "canberrasound.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

namespace {
// Played in place of a file that cannot be played: the desktop theme's
// "task finished" event.
constexpr const char *defaultEvent = "complete";

using Clock = std::chrono::steady_clock;

// A request that has kept the sound thread in the sound system this long
// counts as stuck: the next request goes to a fresh thread with a context
// of its own. Far above what a play takes (milliseconds, a second on a
// machine under load), and checked only when a request comes, so that an
// idle program never wakes for it.
constexpr auto stuckAfter = std::chrono::seconds(5);

// A request that could not start this long after it was made (a server that
// stopped answering and answers again later) is dropped: a chime long after
// the moment it marks would mark nothing. Far above what a play takes.
constexpr auto startWithin = std::chrono::seconds(3);

// Threads given up while stuck that have not come back yet: a limit, so
// that a server that hangs for good and a user who keeps clicking cannot
// make threads without end.
constexpr int maxAbandoned = 2;

// Shared between the GUI thread, the sound threads and the driver's threads
// that report a finished sound; every access holds the lock, and nobody
// holds it while talking to the sound system.
struct State
{
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Backend::SoundRequest> mailbox;
    Clock::time_point postedAt; // of the request in the mailbox
    // The sound thread that takes requests; any other one was given up.
    std::uint64_t generation = 0;
    bool started = false;
    bool working = false;
    Clock::time_point workingSince;
    int abandoned = 0;
    // The token of the sound last started; it plays until its end is reported.
    std::uint64_t playingToken = 0;
    bool playing = false;
    std::uint64_t nextToken = 0;
    Backend::SoundWorker::Progress progress;
};

// Made with the thread and never destroyed: a thread may still be inside a
// stalled server when the program exits, and must not find its state gone.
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

// A fresh token, marked as the one playing until the driver says otherwise
// (unless this thread was given up meanwhile).
std::uint64_t startToken(std::uint64_t generation)
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    const std::uint64_t token = ++s.nextToken;
    if (generation == s.generation) {
        s.playingToken = token;
        s.playing = true;
    }
    return token;
}

void notStarted(std::uint64_t token)
{
    finished(token);
}

using Outcome = Backend::CanberraSound::Outcome;

// One sound of a request. The sound system starts none where its server
// answers only after the deadline; one that starts after it all the same
// (the server stopped in the middle of the start) is stopped at once, and
// counts as not started.
template<typename Play>
Outcome startSound(Backend::CanberraSound &sound, std::uint64_t generation, Clock::time_point deadline, Play play)
{
    const std::uint64_t token = startToken(generation);
    Outcome outcome = play(token);
    if (outcome == Outcome::Started && Clock::now() > deadline) {
        sound.cancel();
        outcome = Outcome::NoOutput;
    }
    if (outcome != Outcome::Started)
        notStarted(token);
    return outcome;
}

bool carryOut(Backend::CanberraSound &sound, const Backend::SoundRequest &request, std::uint64_t generation,
              Clock::time_point deadline)
{
    // A new request restarts: the sound still playing stops first.
    sound.cancel();
    // It waited here while this thread was held up.
    if (Clock::now() > deadline)
        return false;
    Outcome outcome = Outcome::BadSound;
    if (!request.file.isEmpty())
        outcome = startSound(sound, generation, deadline,
                             [&](std::uint64_t token) { return sound.playFile(request.file, token, deadline); });
    // A server or device that is not there fails the default sound the same
    // way, and a hanging one would make us wait twice.
    if (outcome == Outcome::BadSound)
        outcome = startSound(sound, generation, deadline,
                             [&](std::uint64_t token) { return sound.playEvent(defaultEvent, token, deadline); });
    return outcome == Outcome::Started;
}

// Carries out requests until this thread is given up; its context closes
// on the way out, so what it may have started late stops too.
void serve(std::uint64_t generation)
{
    Backend::CanberraSound sound(finished);
    State &s = state();
    for (;;) {
        Backend::SoundRequest request;
        Clock::time_point deadline;
        {
            std::unique_lock guard(s.lock);
            s.wake.wait(guard, [&s, generation] { return s.mailbox.has_value() || s.generation != generation; });
            if (s.generation != generation)
                return;
            request = std::move(*s.mailbox);
            deadline = s.postedAt + startWithin;
            s.mailbox.reset();
            ++s.progress.taken;
            s.working = true;
            s.workingSince = Clock::now();
        }
        const bool started = carryOut(sound, request, generation, deadline);
        const std::lock_guard guard(s.lock);
        if (s.generation != generation)
            return;
        s.working = false;
        ++s.progress.done;
        s.progress.lastStarted = started;
    }
}

void run(std::uint64_t generation)
{
    // Named for whoever looks at the process's threads.
    pthread_setname_np(pthread_self(), "vesker-sound");
    serve(generation);
    State &s = state();
    const std::lock_guard guard(s.lock);
    --s.abandoned;
}

// Starts the first sound thread, or a fresh one in place of a thread stuck
// in the sound system. Called with the lock held.
void ensureThread(State &s)
{
    if (!s.started) {
        s.started = true;
        // Detached: a thread stuck in a stalled server must not keep the
        // process from exiting.
        std::thread(run, s.generation).detach();
        return;
    }
    if (!s.working || Clock::now() - s.workingSince < stuckAfter || s.abandoned >= maxAbandoned)
        return;
    ++s.abandoned;
    ++s.generation;
    s.working = false;
    s.playing = false;
    std::thread(run, s.generation).detach();
}
}

void Backend::SoundWorker::post(SoundRequest request)
{
    State &s = state();
    {
        const std::lock_guard guard(s.lock);
        s.mailbox = std::move(request);
        s.postedAt = Clock::now();
        ensureThread(s);
    }
    s.wake.notify_all();
}

bool Backend::SoundWorker::isBusyOrPlaying()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    return s.mailbox.has_value() || s.working || s.playing;
}

Backend::SoundWorker::Progress Backend::SoundWorker::progress()
{
    State &s = state();
    const std::lock_guard guard(s.lock);
    Progress p = s.progress;
    p.busy = s.mailbox.has_value() || s.working;
    return p;
}
