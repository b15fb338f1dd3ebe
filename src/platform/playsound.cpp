#include "playsound.h"
#include "testhooks.h"

#include "soundpath.h"
#include "soundworker.h"

#include <tuple>
#include <type_traits>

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

namespace {
// The tests' SoundProgress is a copy of the sound thread's Progress, so that
// testhooks.h names no back-end header. Each takes the other's fields one
// for one (a structured binding needs them all), or the build stops here.
constexpr bool progressInStep()
{
    const auto [taken, done, lastStarted, busy] = Backend::SoundWorker::Progress{};
    [[maybe_unused]] const auto [t, d, l, b] = Platform::Testing::SoundProgress{taken, done, lastStarted, busy};
    using Fields = std::tuple<decltype(taken), decltype(done), decltype(lastStarted), decltype(busy)>;
    return std::is_same_v<Fields, std::tuple<decltype(t), decltype(d), decltype(l), decltype(b)>>;
}
static_assert(progressInStep(), "SoundProgress (testhooks.h) and SoundWorker::Progress differ");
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
