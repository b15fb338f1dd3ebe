#include "canberrasound.h"

#include "canberralibrary.h"
#include "soundidentity.h"
#include "wavcheck.h"

#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <link.h>

namespace {
// Every sound of ours carries this id, so one cancel stops whatever we
// started last.
constexpr uint32_t soundId = 1;

// What waitForAnswer() asks for: a sound no theme has, looked up in the
// server's sample cache first (a round trip), then in the themes.
constexpr uint32_t answerId = 2;
constexpr const char *noSuchEvent = "org.vesker.VeskerTimer.nothing";

// How many undecodable versions of a file the sound system gets before only
// what decodesAsWav() vouches for goes through.
constexpr int maxUndecodableVersions = 3;

Backend::CanberraSound::Finished finishedHandler = nullptr;

// Loading and unloading drivers goes through one list of modules that is not
// safe to change from two threads at once; a second sound thread exists
// only after the first got stuck (soundworker.cpp).
std::mutex &driverLock()
{
    static std::mutex lock;
    return lock;
}

extern "C" void soundFinished(ca_context *, uint32_t, int, void *userdata)
{
    if (finishedHandler)
        finishedHandler(std::uint64_t(reinterpret_cast<std::uintptr_t>(userdata)));
}

// ALSA reports a missing device or a bad configuration on stderr. Failures
// are silent here, so its messages are dropped.
extern "C" void dropAlsaMessage(const char *, int, const char *, int, const char *, ...) {}

// Destroying a context unloads its driver. The ALSA driver's player threads
// still run a few instructions of the driver after they let the context go,
// and would crash in unloaded code; a driver once loaded therefore stays
// loaded (it is loaded again at the next context anyway).
extern "C" int keepDriverLoaded(struct dl_phdr_info *info, size_t, void *)
{
    const char *name = info->dlpi_name;
    if (name && std::strstr(name, "/libcanberra-0.30/")) {
        if (void *handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
    return 0;
}

// What an error of ca_context_play says: about the sound, or about the way
// out (a server or device that is not there, went away or turned us down).
// ALSA without a device (or with its default routed to a sound server that
// is not running) reports "not found" for the device; files are checked
// before they are played, so it is never the file.
Backend::CanberraSound::Outcome outcomeOf(int error)
{
    using Outcome = Backend::CanberraSound::Outcome;
    switch (error) {
    case CA_SUCCESS:
        return Outcome::Started;
    case CA_ERROR_NOTFOUND:
    case CA_ERROR_STATE: // the connection is no longer up
    case CA_ERROR_DISCONNECTED:
    case CA_ERROR_DESTROYED:    // the server ended the connection
    case CA_ERROR_ACCESS:       // a server (or device) that refuses us
    case CA_ERROR_NOTAVAILABLE: // no server, or the device is busy
    case CA_ERROR_NODRIVER:
    case CA_ERROR_FORKED:
    case CA_ERROR_IO: // a server that stopped answering: it timed out
        return Outcome::NoOutput;
    default:
        return Outcome::BadSound;
    }
}

// Errors after which the context cannot reach a server that comes back.
// After a time-out it can: the same connection works again once the server
// answers, and a second try would only wait as long again.
bool contextIsLost(int error)
{
    return error != CA_SUCCESS && error != CA_ERROR_IO;
}
}

Backend::CanberraSound::CanberraSound(Finished finished)
    : lib(canberraLibrary())
{
    finishedHandler = finished;
    if (lib)
        lib->snd_lib_error_set_handler(dropAlsaMessage);
}

Backend::CanberraSound::~CanberraSound()
{
    cancel();
    drop();
}

Backend::CanberraSound::Outcome Backend::CanberraSound::playFile(const QByteArray &path, std::uint64_t token,
                                                                 Deadline deadline)
{
    FileVersion version;
    if (!isPlayableFile(path, &version) || version == undecodable)
        return Outcome::BadSound;
    if (path != undecodablePath) {
        undecodablePath = path;
        undecodableVersions = 0;
    }
    if (undecodableVersions >= maxUndecodableVersions && !decodesAsWav(path))
        return Outcome::BadSound;
    const Outcome outcome = play(CA_PROP_MEDIA_FILENAME, path.constData(), token, deadline);
    if (outcome == Outcome::BadSound) {
        undecodable = version;
        ++undecodableVersions;
    }
    return outcome;
}

Backend::CanberraSound::Outcome Backend::CanberraSound::playEvent(const char *eventId, std::uint64_t token,
                                                                  Deadline deadline)
{
    return play(CA_PROP_EVENT_ID, eventId, token, deadline);
}

void Backend::CanberraSound::cancel()
{
    if (ctx)
        lib->context_cancel(ctx, soundId);
}

Backend::CanberraSound::Outcome Backend::CanberraSound::play(const char *key, const char *value, std::uint64_t token,
                                                             Deadline deadline)
{
    // A context that worked before and lost its server (a restarted one)
    // gets one more try at once on a fresh context; a fresh one that fails
    // means the output is not there now.
    for (int attempt = 0;; ++attempt) {
        const bool fresh = !ctx;
        ca_context *c = context();
        if (!c)
            return Outcome::NoOutput;
        // A stream started late would be stopped at once, and what the
        // server played of it until then would be heard. A server that
        // stopped answering holds this thread here instead, before any
        // stream exists.
        waitForAnswer(c);
        if (std::chrono::steady_clock::now() > deadline)
            return Outcome::NoOutput;
        ca_proplist *props = nullptr;
        if (lib->proplist_create(&props) != CA_SUCCESS)
            return Outcome::BadSound;
        int error = lib->proplist_sets(props, key, value);
        if (error == CA_SUCCESS)
            error = setSoundIdentity(*lib, props);
        if (error == CA_SUCCESS)
            error = lib->context_play_full(c, soundId, props, soundFinished,
                                           reinterpret_cast<void *>(std::uintptr_t(token)));
        lib->proplist_destroy(props);

        const Outcome outcome = outcomeOf(error);
        if (outcome != Outcome::NoOutput || !contextIsLost(error))
            return outcome;
        drop();
        if (fresh || attempt > 0)
            return outcome;
    }
}

// Asks the sound system for a sound that is nowhere, which a sound server
// answers (it has no such sample) and which then plays nothing: returns
// once the server answered, or at once where no server is involved. What
// it answers does not matter: the sound itself says whether it can play.
void Backend::CanberraSound::waitForAnswer(ca_context *c)
{
    ca_proplist *props = nullptr;
    if (lib->proplist_create(&props) != CA_SUCCESS)
        return;
    // "volatile": the server's sample cache is asked before the themes.
    if (lib->proplist_sets(props, CA_PROP_EVENT_ID, noSuchEvent) == CA_SUCCESS
        && lib->proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "volatile") == CA_SUCCESS
        && lib->context_play_full(c, answerId, props, nullptr, nullptr) == CA_SUCCESS)
        lib->context_cancel(c, answerId); // a theme that has it after all
    lib->proplist_destroy(props);
}

ca_context *Backend::CanberraSound::context()
{
    if (ctx)
        return ctx;
    // Without the libraries there is no output to reach.
    if (!lib)
        return nullptr;
    const std::lock_guard guard(driverLock());
    if (lib->context_create(&ctx) != CA_SUCCESS) {
        ctx = nullptr;
        return nullptr;
    }
    setProgramIdentity(*lib, ctx);
    // Opening now picks the driver; without one the next request tries again.
    if (lib->context_open(ctx) != CA_SUCCESS) {
        lib->context_destroy(ctx);
        ctx = nullptr;
        lib->snd_config_update_free_global();
        return nullptr;
    }
    dl_iterate_phdr(keepDriverLoaded, nullptr);
    return ctx;
}

// The context is closed at once: its sounds were cancelled, and the driver
// waits for its own threads (see keepDriverLoaded()), so nothing of it is
// left behind, however often the server restarts.
void Backend::CanberraSound::drop()
{
    if (!ctx)
        return;
    const std::lock_guard guard(driverLock());
    lib->context_destroy(ctx);
    ctx = nullptr;
    // ALSA keeps the configuration it read first, which decides whether its
    // default device goes to a sound server (only to one that was running
    // then); the next context reads it afresh.
    lib->snd_config_update_free_global();
}
