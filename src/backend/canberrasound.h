#pragma once

#include "soundfile.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <optional>

struct ca_context;

namespace Backend {
struct CanberraLibrary;

// The canberra context of a sound thread: made at the first request that
// needs it and made afresh after the sound system could not be reached, so
// a sound server started (or restarted) later is used at once. Use from one
// thread only; every call may wait on the sound server.
class CanberraSound
{
public:
    enum class Outcome {
        Started,  // playing now
        BadSound, // the sound itself cannot be played (missing, unreadable, not a sound)
        NoOutput, // no server or device took it, or it answered too late
    };
    using Deadline = std::chrono::steady_clock::time_point;

    // Called on a thread of the audio driver (or the caller's) when a
    // started sound has ended or was cancelled, with the token it was
    // started with.
    using Finished = void (*)(std::uint64_t token);
    explicit CanberraSound(Finished finished);
    // Stops our sound and closes the context.
    ~CanberraSound();

    CanberraSound(const CanberraSound &) = delete;
    CanberraSound &operator=(const CanberraSound &) = delete;

    // A sound starts only where the sound system answers by the deadline:
    // one that answers later gets no stream (NoOutput), so nothing of it
    // is heard.
    Outcome playFile(const QByteArray &path, std::uint64_t token, Deadline deadline);
    Outcome playEvent(const char *eventId, std::uint64_t token, Deadline deadline);
    // Stops our sound, if a context is open at all.
    void cancel();

private:
    Outcome play(const char *key, const char *value, std::uint64_t token, Deadline deadline);
    void waitForAnswer(ca_context *c);
    ca_context *context();
    void drop();

    const CanberraLibrary *const lib;
    ca_context *ctx = nullptr;
    // The file as it was when the sound system could not decode it. Each
    // such try costs libcanberra a descriptor that nothing gives back (not
    // even closing the context), so the file is not handed over again
    // until it changes.
    std::optional<FileVersion> undecodable;
    // A file that keeps changing would cost one at each version: after a
    // few undecodable versions, its path is handed over only when
    // decodesAsWav() vouches for the bytes. Counted in all, not in a row:
    // good versions in between must not open the way again.
    QByteArray undecodablePath;
    int undecodableVersions = 0;
};
}
