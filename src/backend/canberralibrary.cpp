#include "canberralibrary.h"

#include <dlfcn.h>

namespace {
template<typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const Backend::CanberraLibrary *load()
{
    // By soname, as the package's dependencies name them. Never closed: the
    // drivers libcanberra loads keep running code of both.
    void *canberra = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!canberra || !alsa)
        return nullptr;
    static Backend::CanberraLibrary library;
    Backend::CanberraLibrary &l = library;
    const bool complete = resolve(canberra, "ca_context_create", l.context_create)
        && resolve(canberra, "ca_context_open", l.context_open)
        && resolve(canberra, "ca_context_destroy", l.context_destroy)
        && resolve(canberra, "ca_context_change_props", l.context_change_props)
        && resolve(canberra, "ca_context_cancel", l.context_cancel)
        && resolve(canberra, "ca_context_play_full", l.context_play_full)
        && resolve(canberra, "ca_proplist_create", l.proplist_create)
        && resolve(canberra, "ca_proplist_sets", l.proplist_sets)
        && resolve(canberra, "ca_proplist_destroy", l.proplist_destroy)
        && resolve(alsa, "snd_lib_error_set_handler", l.snd_lib_error_set_handler)
        && resolve(alsa, "snd_config_update_free_global", l.snd_config_update_free_global);
    return complete ? &library : nullptr;
}
}

const Backend::CanberraLibrary *Backend::canberraLibrary()
{
    // A function-local static: the first sound thread loads, any later one
    // (after a stuck one) waits for that and shares the result.
    static const CanberraLibrary *const library = load();
    return library;
}
