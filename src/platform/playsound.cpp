#include "playsound.h"

#include "soundpath.h"

#include <QFile>
#include <QString>

#include <alsa/asoundlib.h>
#include <canberra.h>

namespace {
Platform::PlaySoundHandler &handler()
{
    static Platform::PlaySoundHandler current;
    return current;
}

// Every sound of ours carries this id, so one cancel stops whatever we
// started last.
constexpr uint32_t soundId = 1;

// Played in place of a file that cannot be played: the desktop theme's
// "task finished" event.
constexpr const char *defaultEvent = "complete";

// ALSA reports a missing device or a bad configuration on stderr. Failures
// are silent here, so its messages are dropped.
extern "C" void dropAlsaMessage(const char *, int, const char *, int, const char *, ...)
{
}

// The one canberra context, made on first use and kept for the life of the
// process. It is never destroyed: destroying it unloads the audio driver
// while the driver's player thread of a sound just cancelled or still
// playing may be running, and that thread then crashes the process on its
// way out. The system reclaims everything at exit.
class Backend
{
public:
    static ca_context *context()
    {
        static ca_context *const ctx = create();
        return ctx;
    }

private:
    static ca_context *create()
    {
        snd_lib_error_set_handler(dropAlsaMessage);
        ca_context *ctx = nullptr;
        if (ca_context_create(&ctx) != CA_SUCCESS)
            return nullptr;
        // Opening now picks the driver once; without one we stay silent.
        if (ca_context_open(ctx) != CA_SUCCESS) {
            ca_context_destroy(ctx);
            return nullptr;
        }
        return ctx;
    }
};

bool playing(ca_context *ctx)
{
    int isPlaying = 0;
    return ca_context_playing(ctx, soundId, &isPlaying) == CA_SUCCESS && isPlaying;
}

bool playFile(ca_context *ctx, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    return ca_context_play(ctx, soundId, CA_PROP_MEDIA_FILENAME, name.constData(), nullptr)
        == CA_SUCCESS;
}

// A separate request: one that names a file and an event plays the event.
bool playDefault(ca_context *ctx)
{
    return ca_context_play(ctx, soundId, CA_PROP_EVENT_ID, defaultEvent, nullptr) == CA_SUCCESS;
}
}

void Platform::setPlaySoundHandler(PlaySoundHandler newHandler)
{
    handler() = std::move(newHandler);
}

bool Platform::isSoundPlaying()
{
    ca_context *ctx = Backend::context();
    return ctx && playing(ctx);
}

bool PlaySoundA(const char *sound, HMODULE module, unsigned flags)
{
    if (handler())
        return handler()(sound, module, flags);

    ca_context *ctx = Backend::context();
    if (!ctx)
        return false;
    if ((flags & SND_NOSTOP) && playing(ctx))
        return false;

    // A new request restarts: the sound still playing stops first.
    ca_context_cancel(ctx, soundId);
    if (!sound)
        return false;

    if (playFile(ctx, Platform::soundFilePath(QString::fromLocal8Bit(sound))))
        return true;
    return !(flags & SND_NODEFAULT) && playDefault(ctx);
}
