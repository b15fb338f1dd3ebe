#include "soundfile.h"

#include "wavcheck.h"

#include <fcntl.h>
#include <unistd.h>

bool Backend::FileVersion::operator==(const FileVersion &other) const
{
    const auto same = [](const timespec &a, const timespec &b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified)
        && same(changed, other.changed);
}

bool Backend::isPlayableFile(const QByteArray &path, FileVersion *version)
{
    if (path.isEmpty())
        return false;
    // Not blocking: opening a FIFO waits for a writer, and a device may
    // wait for anything.
    const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st = {};
    // An empty file is never a sound, and libcanberra's failure on one would
    // cost a descriptor (see CanberraSound::undecodable).
    bool playable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (playable) {
        bool isWav = false;
        const bool hasSamples = wavHasSamples(fd, st.st_size, &isWav);
        playable = !isWav || hasSamples;
    }
    if (version)
        *version = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    close(fd);
    return playable;
}
