#pragma once

#include <QByteArray>

#include <sys/stat.h>

// The sound file itself, before the sound system sees it: whether it is
// worth handing over, and which version of it that was.
namespace Backend {

// Which file a path leads to, and as it is now: a change of content (or
// another file in its place) changes it.
struct FileVersion
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    timespec changed = {};

    bool operator==(const FileVersion &other) const;
};

// Whether a file is worth handing to the sound system: a regular file (after
// symbolic links) that we can open, holding something, and if it is a WAV
// file, one with at least one sample. Never waits on the file (a FIFO or a
// device). `version`, when given, receives what the file was when checked.
bool isPlayableFile(const QByteArray &path, FileVersion *version = nullptr);
}
