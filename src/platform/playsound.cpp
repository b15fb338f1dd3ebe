#include "playsound.h"
#include "testhooks.h"

#include "soundpath.h"
#include "soundworker.h"

namespace {
Platform::Testing::PlaySoundHandler &handler()
{
    static Platform::Testing::PlaySoundHandler current;
    return current;
}
}

void Platform::Testing::setPlaySoundHandler(PlaySoundHandler newHandler)
{
    handler() = std::move(newHandler);
}

bool Platform::Testing::isSoundPlaying()
{
    return Backend::SoundWorker::isBusyOrPlaying();
}

Platform::Testing::SoundProgress Platform::Testing::soundProgress()
{
    const Backend::SoundWorker::Progress p = Backend::SoundWorker::progress();
    return {p.taken, p.done, p.lastStarted, p.busy};
}

bool PlaySoundA(const char *sound, HMODULE module, unsigned flags)
{
    if (handler())
        return handler()(sound, module, flags);

    Backend::SoundRequest request;
    request.file = Backend::soundFilePath(sound);
    Backend::SoundWorker::post(std::move(request));
    return true;
}
