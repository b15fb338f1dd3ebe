#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

struct ca_context;

namespace Platform {
// The canberra context of the sound thread: made at the first request that
// needs it and made afresh after the sound system could not be reached, so
// a sound server started (or restarted) later is used at the next request.
// Use from one thread only; every call may wait on the sound server.
class CanberraSound
{
public:
    enum class Outcome {
        Started,  // playing now
        BadSound, // the sound itself cannot be played (missing, unreadable, not a sound)
        NoOutput, // no server or device took it
    };

    // Called on a thread of the audio driver when a started sound has ended
    // or was cancelled, with the token it was started with.
    using Finished = void (*)(std::uint64_t token);
    explicit CanberraSound(Finished finished);

    Outcome playFile(const QByteArray &path, std::uint64_t token);
    Outcome playEvent(const char *eventId, std::uint64_t token);
    // Stops our sound, if a context is open at all.
    void cancel();

private:
    Outcome play(const char *key, const char *value, const QByteArray &file, std::uint64_t token);
    ca_context *context();
    void drop();

    ca_context *ctx = nullptr;
    bool ctxStarted = false; // whether ctx ever started a sound
    // Contexts given up after they had started a sound: never destroyed,
    // see drop().
    std::vector<ca_context *> retired;
};
}
