#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Backend {
// The file that a PlaySoundA path names on this system. File names are
// bytes, kept as given: no text conversion, which would lose a name that is
// not valid in it.
//   "\WINDOWS\Media\<name>" (any case) is one of the program's own sounds:
//   <programDir>/../share/vesker/sounds/<name>. A name that is empty, "." or
//   "..", or that holds a '/' or '\', names nothing here.
//   Any other path is used as given, with backslashes turned into slashes.
// An empty result means "no such file".
QByteArray soundFilePath(QByteArrayView sound, const QByteArray &programDir);

// The same, relative to the running program's directory.
QByteArray soundFilePath(QByteArrayView sound);
}
