#include "playsound.h"

#include "backend/soundpath.h"
#include "backend/soundworker.h"

#include <QFile>
#include <QString>

namespace {
Platform::PlaySoundHandler &handler()
{
    static Platform::PlaySoundHandler current;
    return current;
}
}

void Platform::setPlaySoundHandler(PlaySoundHandler newHandler)
{
    handler() = std::move(newHandler);
}

bool Platform::isSoundPlaying()
{
    return SoundWorker::isBusyOrPlaying();
}

Platform::SoundProgress Platform::soundProgress()
{
    return SoundWorker::progress();
}

bool PlaySoundA(const char *sound, HMODULE module, unsigned flags)
{
    if (handler())
        return handler()(sound, module, flags);

    if ((flags & SND_NOSTOP) && Platform::SoundWorker::isBusyOrPlaying())
        return false;

    Platform::SoundRequest request;
    if (!sound) {
        request.stop = true;
    } else {
        request.file = QFile::encodeName(Platform::soundFilePath(QString::fromLocal8Bit(sound)));
        request.fallback = !(flags & SND_NODEFAULT);
    }
    Platform::SoundWorker::post(std::move(request));
    return sound != nullptr;
}
