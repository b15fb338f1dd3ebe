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
//   sound: a file path; see soundFilePath() in soundpath.h for how "\WINDOWS\Media\<name>"
//          and other paths are found here. A null pointer stops our sound.
//   module: ignored. SND_FILENAME is implied; SND_SYNC is played like
//          SND_ASYNC (nothing here waits for a sound). SND_NOSTOP: if a
//          sound of ours is still playing, do nothing and return false.
// Returns whether a sound (the file or the default one) was started.
// Call it from the GUI thread only.
bool PlaySoundA(const char *sound, HMODULE module, unsigned flags);

namespace Platform {
// Test seam: while set, PlaySoundA hands its request here instead of to the
// audio backend. Pass nullptr to go back to the backend.
using PlaySoundHandler = std::function<bool(const char *sound, HMODULE module, unsigned flags)>;
void setPlaySoundHandler(PlaySoundHandler handler);

// Whether a sound started by PlaySoundA is still playing.
bool isSoundPlaying();
}
