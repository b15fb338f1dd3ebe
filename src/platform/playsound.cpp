#include "playsound.h"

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

bool PlaySoundA(const char *sound, HMODULE module, unsigned flags)
{
    if (handler())
        return handler()(sound, module, flags);
    return false;
}
