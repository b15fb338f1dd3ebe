#include "soundidentity.h"

#include "canberralibrary.h"

#include "vesker-config.h"

void Backend::setProgramIdentity(const CanberraLibrary &lib, ca_context *context)
{
    lib.context_change_props(context, CA_PROP_APPLICATION_NAME, VESKER_NAME, CA_PROP_APPLICATION_ID, VESKER_DESKTOP_ID,
                             CA_PROP_APPLICATION_ICON_NAME, VESKER_DESKTOP_ID, CA_PROP_APPLICATION_VERSION,
                             VESKER_VERSION, nullptr);
}

int Backend::setSoundIdentity(const CanberraLibrary &lib, ca_proplist *sound)
{
    // Without a role of ours the sound would be an "event", which muting the
    // system sounds silences. The servers keep a stream's volume under its
    // role (newer WirePlumber: under its application id), so a role that is
    // the program's id keeps a volume of the program's own; no policy of
    // theirs acts on a role it does not know (docs/sound.md).
    int error = lib.proplist_sets(sound, CA_PROP_MEDIA_ROLE, VESKER_DESKTOP_ID);
    // Else the file's path stands in the mixers.
    if (error == CA_SUCCESS)
        error = lib.proplist_sets(sound, CA_PROP_MEDIA_NAME, "Chime");
    return error;
}
