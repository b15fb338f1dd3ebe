#pragma once

#include "backend/soundworker.h"

#include <functional>

using HMODULE = void *;

// Flags of PlaySoundA that the program may pass.
constexpr unsigned SND_SYNC = 0x0000;
constexpr unsigned SND_ASYNC = 0x0001;
constexpr unsigned SND_NODEFAULT = 0x0002;
constexpr unsigned SND_NOSTOP = 0x0010;
constexpr unsigned SND_FILENAME = 0x00020000;

// Plays a sound file in the background: the request goes to the sound
// thread (soundworker.h) and PlaySoundA returns at once, whatever state the
// sound server is in. A new request stops the sound still playing; of
// requests made while the sound thread is busy only the newest is carried
// out. Failures are silent; without SND_NODEFAULT the desktop's default
// event sound plays in place of a file that cannot be played.
//   sound: a file path; see soundFilePath() in soundpath.h for how "\WINDOWS\Media\<name>"
//          and other paths are found here. A null pointer stops our sound.
//   module: ignored. SND_FILENAME is implied; SND_SYNC is played like
//          SND_ASYNC (nothing here waits for a sound). SND_NOSTOP: if a
//          sound of ours is still playing (or about to be started), do
//          nothing and return false.
// Returns whether a sound was requested: false for a null sound and for a
// request SND_NOSTOP turned down. Whether it could be played is known only
// later (Platform::soundProgress()).
// Call it from the GUI thread only.
bool PlaySoundA(const char *sound, HMODULE module, unsigned flags);

namespace Platform {
// Test seam: while set, PlaySoundA hands its request here instead of to the
// sound thread. Pass nullptr to go back to the sound thread.
using PlaySoundHandler = std::function<bool(const char *sound, HMODULE module, unsigned flags)>;
void setPlaySoundHandler(PlaySoundHandler handler);

// Whether a sound requested by PlaySoundA is waiting to start or still
// playing. Asks no server.
bool isSoundPlaying();

// What the sound thread has done with the requests so far.
SoundProgress soundProgress();
}
