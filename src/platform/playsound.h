#pragma once

#include <functional>

using HMODULE = void *;

// Flags of PlaySoundA that the program may pass.
constexpr unsigned SND_SYNC = 0x0000;
constexpr unsigned SND_ASYNC = 0x0001;
constexpr unsigned SND_NODEFAULT = 0x0002;
constexpr unsigned SND_NOSTOP = 0x0010;
constexpr unsigned SND_FILENAME = 0x00020000;

// Plays a sound file in the background. A new request stops the sound still
// playing. Failures are silent; without SND_NODEFAULT the desktop's default
// event sound plays in place of a file that cannot be played.
bool PlaySoundA(const char *sound, HMODULE module, unsigned flags);

namespace Platform {
// Test seam: while set, PlaySoundA hands its request here instead of to the
// audio backend. Pass nullptr to go back to the backend.
using PlaySoundHandler = std::function<bool(const char *sound, HMODULE module, unsigned flags)>;
void setPlaySoundHandler(PlaySoundHandler handler);
}
