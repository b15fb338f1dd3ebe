#include "wavcheck.h"

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The reader's own bound on the file and on each chunk.
constexpr std::uint32_t sizeLimit = 64u << 20;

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
    const bool result = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && decodes(fd, st.st_size);
    close(fd);
    return result;
}
