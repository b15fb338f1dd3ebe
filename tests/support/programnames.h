#pragma once

// The window's caption and the chime's file name as the user meets them,
// given once for every test by tests/support/CMakeLists.txt. Tests compare
// the program with these, never with its own constants, so that a wrong
// caption or sound in the program fails them. The macros also join string
// literals ("\\WINDOWS\\Media\\" VESKER_TEST_SOUND).

#include <QString>

inline const QString windowCaption = QStringLiteral(VESKER_TEST_CAPTION);
inline const QString chimeFileName = QStringLiteral(VESKER_TEST_SOUND);
// The chime as the form names it.
inline constexpr char chimeFormPath[] = "\\WINDOWS\\Media\\" VESKER_TEST_SOUND;
