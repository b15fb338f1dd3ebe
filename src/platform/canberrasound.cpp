#include "canberrasound.h"

#include <alsa/asoundlib.h>
#include <canberra.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Every sound of ours carries this id, so one cancel stops whatever we
// started last.
constexpr uint32_t soundId = 1;

Platform::CanberraSound::Finished finishedHandler = nullptr;

extern "C" void soundFinished(ca_context *, uint32_t, int, void *userdata)
{
    if (finishedHandler)
        finishedHandler(std::uint64_t(reinterpret_cast<std::uintptr_t>(userdata)));
}

// ALSA reports a missing device or a bad configuration on stderr. Failures
// are silent here, so its messages are dropped.
extern "C" void dropAlsaMessage(const char *, int, const char *, int, const char *, ...)
{
}

bool isReadableFile(const QByteArray &path)
{
    struct stat st = {};
    return !path.isEmpty() && stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && access(path.constData(), R_OK) == 0;
}

// What an error of ca_context_play says. ALSA without a device (or with its
// default routed to a sound server that is not running) reports "not found"
// for the device, so that means the output only when the file is there.
Platform::CanberraSound::Outcome outcomeOf(int error, const QByteArray &file)
{
    using Outcome = Platform::CanberraSound::Outcome;
    switch (error) {
    case CA_SUCCESS:
        return Outcome::Started;
    case CA_ERROR_NOTFOUND:
        return file.isEmpty() || isReadableFile(file) ? Outcome::NoOutput : Outcome::BadSound;
    case CA_ERROR_NOTAVAILABLE:
    case CA_ERROR_DISCONNECTED:
    case CA_ERROR_NODRIVER:
    case CA_ERROR_STATE:
    case CA_ERROR_FORKED:
    case CA_ERROR_IO: // a server that stopped answering: it timed out
        return Outcome::NoOutput;
    default:
        return Outcome::BadSound;
    }
}

// Errors after which the context cannot reach a server that comes back.
// After a time-out it can: the same connection works again once the server
// answers.
bool contextIsLost(int error)
{
    return error != CA_SUCCESS && error != CA_ERROR_IO;
}
}

Platform::CanberraSound::CanberraSound(Finished finished)
{
    finishedHandler = finished;
    snd_lib_error_set_handler(dropAlsaMessage);
}

Platform::CanberraSound::Outcome Platform::CanberraSound::playFile(const QByteArray &path,
                                                                   std::uint64_t token)
{
    return play(CA_PROP_MEDIA_FILENAME, path.constData(), path, token);
}

Platform::CanberraSound::Outcome Platform::CanberraSound::playEvent(const char *eventId,
                                                                    std::uint64_t token)
{
    return play(CA_PROP_EVENT_ID, eventId, {}, token);
}

void Platform::CanberraSound::cancel()
{
    if (ctx)
        ca_context_cancel(ctx, soundId);
}

Platform::CanberraSound::Outcome Platform::CanberraSound::play(const char *key, const char *value,
                                                               const QByteArray &file,
                                                               std::uint64_t token)
{
    ca_context *c = context();
    if (!c)
        return Outcome::NoOutput;
    ca_proplist *props = nullptr;
    if (ca_proplist_create(&props) != CA_SUCCESS)
        return Outcome::BadSound;
    int error = ca_proplist_sets(props, key, value);
    if (error == CA_SUCCESS)
        error = ca_context_play_full(c, soundId, props, soundFinished,
                                     reinterpret_cast<void *>(std::uintptr_t(token)));
    ca_proplist_destroy(props);

    const Outcome outcome = outcomeOf(error, file);
    if (outcome == Outcome::Started)
        ctxStarted = true;
    else if (outcome == Outcome::NoOutput && contextIsLost(error))
        drop();
    return outcome;
}

ca_context *Platform::CanberraSound::context()
{
    if (ctx)
        return ctx;
    if (ca_context_create(&ctx) != CA_SUCCESS) {
        ctx = nullptr;
        return nullptr;
    }
    // Opening now picks the driver; without one the next request tries again.
    if (ca_context_open(ctx) != CA_SUCCESS)
        drop();
    return ctx;
}

// A context that has started a sound is never destroyed: destroying it
// unloads the audio driver while the driver's player thread of a sound just
// cancelled or still playing may be running, and that thread then crashes
// the process on its way out. One that never started a sound has no such
// thread and is destroyed. The system reclaims the rest at exit.
void Platform::CanberraSound::drop()
{
    if (!ctx)
        return;
    if (ctxStarted)
        retired.push_back(ctx);
    else
        ca_context_destroy(ctx);
    ctx = nullptr;
    ctxStarted = false;
    // ALSA keeps the configuration it read first, which decides whether its
    // default device goes to a sound server (only to one that was running
    // then); the next context reads it afresh.
    snd_config_update_free_global();
}
