#pragma once

using HMODULE = void *;

// Flags of PlaySoundA that the program passes.
constexpr unsigned SND_ASYNC = 0x0001;
constexpr unsigned SND_FILENAME = 0x00020000;

// Plays a sound file in the background: the request goes to the sound
// thread (backend/soundworker.h) and PlaySoundA returns at once, whatever
// state the sound server is in. A new request stops the sound still playing;
// of requests made while the sound thread is busy only the newest is carried
// out, and one that could not start within a few seconds (a sound server
// that stopped answering for a while) is dropped rather than played late.
// Failures are silent; the desktop's default event sound plays in place of
// a file that cannot be played.
//   sound: a file path; see soundFilePath() in backend/soundpath.h for how
//          "\WINDOWS\Media\<name>" and other paths are found here.
//   module, flags: not looked at; every request is played as the
//          program's SND_FILENAME | SND_ASYNC asks.
// Returns true: the sound was requested. Whether it could be played is
// known only later (Platform::Testing::soundProgress() in testhooks.h).
// Call it from the GUI thread only.
bool PlaySoundA(const char *sound, HMODULE module, unsigned flags);
