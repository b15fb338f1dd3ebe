/*
 * Judges WAV files from their headers by two separate chunk walks. The strict one, decodes() over
 * findChunk(), steps on without pad bytes and accepts only plain PCM; the one in wavHasSamples()
 * skips pad bytes and takes any format. Both use pread() at explicit offsets, so a caller's
 * descriptor keeps its position.
 */
#include "wavcheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The reader's own bound on the file and on each chunk.
constexpr std::uint32_t sizeLimit = 64u << 20;

// Little-endian whatever the host's byte order: the bytes 44 AC give 0xAC44, which is 44100. The
// result has room for 4 bytes at most.
std::uint32_t field(const unsigned char *p, int n)
{
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k)
        v = v << 8 | p[k];
    return v;
}

// Walks the chunks from `at` as the reader does to the one named `id`:
// gives its size and where its content starts, false where the reader would
// give up (a chunk of size 0 or past the bound, the end of the file).
bool findChunk(int fd, const char *id, off_t *at, std::uint32_t *size)
{
    for (int chunks = 0; chunks < 256; ++chunks) {
        unsigned char head[8];
        if (pread(fd, head, sizeof head, *at) != ssize_t(sizeof head))
            return false;
        *size = field(head + 4, 4);
        if (*size == 0 || *size >= sizeLimit)
            return false;
        *at += 8;
        // On a match `at` is already past the header, so a caller adds the size before it looks
        // for a further chunk.
        if (std::memcmp(head, id, 4) == 0)
            return true;
        *at += *size;
    }
    return false;
}

bool decodes(int fd, off_t fileSize)
{
    unsigned char riff[12];
    if (pread(fd, riff, sizeof riff, 0) != ssize_t(sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0
        || std::memcmp(riff + 8, "WAVE", 4) != 0 || field(riff + 4, 4) == 0 || field(riff + 4, 4) >= sizeLimit)
        return false;
    off_t at = 12;
    std::uint32_t size = 0;
    if (!findChunk(fd, "fmt ", &at, &size) || (size != 16 && size != 18))
        return false;
    unsigned char format[16];
    if (pread(fd, format, sizeof format, at) != ssize_t(sizeof format))
        return false;
    const std::uint32_t channels = field(format + 2, 2), rate = field(format + 4, 4), bits = field(format + 14, 2);
    if (field(format, 2) != 1 || channels == 0 || rate == 0 || (bits != 8 && bits != 16))
        return false;
    at += size;
    if (!findChunk(fd, "data", &at, &size) || size % (bits / 8) != 0)
        return false;
    return fileSize - at >= off_t(channels * bits / 8);
}
}

bool Backend::decodesAsWav(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st = {};
    // The type is checked before anything is read, so a FIFO or device that opened is never read
    // from.
    const bool result = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && decodes(fd, st.st_size);
    close(fd);
    return result;
}

bool Backend::wavHasSamples(int fd, off_t fileSize, bool *isWav)
{
    unsigned char head[12];
    *isWav = false;
    if (pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) || std::memcmp(head, "RIFF", 4) != 0
        || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    *isWav = true;
    std::uint32_t frameBytes = 1;
    off_t at = 12;
    for (int chunks = 0; chunks < 256 && at + 8 <= fileSize; ++chunks) {
        unsigned char chunk[24];
        const ssize_t got = pread(fd, chunk, sizeof chunk, at);
        if (got < 8)
            return false;
        const std::uint32_t size = field(chunk + 4, 4);
        // Content bytes 12 and 13 hold the size of a frame; 0 becomes 1, so an empty data chunk
        // never counts as a frame.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && got >= 8 + 14)
            frameBytes = std::max<std::uint32_t>(1, field(chunk + 8 + 12, 2));
        if (std::memcmp(chunk, "data", 4) == 0) {
            const off_t present = std::min<off_t>(size, fileSize - (at + 8));
            return present >= off_t(frameBytes);
        }
        // Summed as off_t, since a size near 4 GiB would wrap in 32 bits. A size of 5 moves on by
        // 8 + 5 + 1 = 14.
        at += 8 + off_t(size) + (size & 1);
    }
    return false;
}
