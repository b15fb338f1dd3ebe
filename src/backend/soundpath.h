#pragma once

#include <QString>
#include <QStringView>

namespace Backend {
// The file that a PlaySoundA path names on this system.
//   "\WINDOWS\Media\<name>" (any case) is one of the program's own sounds:
//   <programDir>/../share/vesker/sounds/<name>. A name that is empty, "." or
//   "..", or that holds a '/' or '\', names nothing here.
//   Any other path is used as given, with backslashes turned into slashes.
// An empty result means "no such file".
QString soundFilePath(QStringView sound, const QString &programDir);

// The same, relative to the running program's directory.
QString soundFilePath(QStringView sound);
}
