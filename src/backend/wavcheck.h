#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace Backend {
// Whether the file is a WAV file that libcanberra's reader decodes for sure:
// RIFF WAVE, a plain PCM format chunk (16 or 18 bytes), one channel or more
// of 8- or 16-bit samples at a rate above 0, its chunks where the reader
// looks for them (it skips no pad bytes), and at least one frame of samples
// there. Checked by its bytes alone, so a file that fails costs nothing;
// one libcanberra fails on costs it a descriptor for good. Never waits on
// the file (a FIFO or a device).
bool decodesAsWav(const QByteArray &path);

// Whether a RIFF WAVE file, open as `fd`, holds at least one frame of
// samples, its chunks walked as the format has them (pad bytes skipped);
// *isWav says whether it is one at all.
bool wavHasSamples(int fd, off_t fileSize, bool *isWav);
}
