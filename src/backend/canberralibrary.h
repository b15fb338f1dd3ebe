#pragma once

#include <alsa/asoundlib.h>
#include <canberra.h>

namespace Backend {
// The calls of libcanberra and ALSA the sound thread makes. The libraries
// are opened at the first sound, not at start-up: the first chime comes
// minutes after the window, and a window that never chimes never needs them.
struct CanberraLibrary
{
    decltype(&::ca_context_create) context_create;
    decltype(&::ca_context_open) context_open;
    decltype(&::ca_context_destroy) context_destroy;
    decltype(&::ca_context_change_props) context_change_props;
    decltype(&::ca_context_cancel) context_cancel;
    decltype(&::ca_context_play_full) context_play_full;
    decltype(&::ca_proplist_create) proplist_create;
    decltype(&::ca_proplist_sets) proplist_sets;
    decltype(&::ca_proplist_destroy) proplist_destroy;
    decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler;
    decltype(&::snd_config_update_free_global) snd_config_update_free_global;
};

// Opens both libraries at the first call, on the calling thread (the sound
// thread; opening reads files). Null when one of them or one of its calls
// is missing: then there is no sound, and every later call is null at once.
const CanberraLibrary *canberraLibrary();
}
