#pragma once

struct ca_context;
struct ca_proplist;

namespace Backend {
struct CanberraLibrary;

// What makes a sound of ours the program's own on the sound server rather
// than one of the desktop's event sounds: the mixers show it under the
// program's name and icon, and the server keeps its volume and mute apart
// from the system sounds' (docs/sound.md).

// The program's name, desktop id, icon and version, on a context not yet
// opened: the connection is the program's. Only memory can run out here,
// and then the sound plays under the library's name.
void setProgramIdentity(const CanberraLibrary &lib, ca_context *context);

// The role and the name of one sound; a canberra error code.
int setSoundIdentity(const CanberraLibrary &lib, ca_proplist *sound);
}
