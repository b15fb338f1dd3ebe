#include "soundidentity.h"

#include "vesker-config.h"

#include <canberra.h>

void Backend::setProgramIdentity(ca_context *context)
{
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, VESKER_NAME, CA_PROP_APPLICATION_ID, VESKER_DESKTOP_ID,
                            CA_PROP_APPLICATION_ICON_NAME, VESKER_DESKTOP_ID, CA_PROP_APPLICATION_VERSION,
                            VESKER_VERSION, nullptr);
}

int Backend::setSoundIdentity(ca_proplist *sound)
{
    // Without a role of ours the sound would be an "event", which muting the
    // system sounds silences. The servers keep a stream's volume under its
    // role (newer WirePlumber: under its application id), so a role that is
    // the program's id keeps a volume of the program's own; no policy of
    // theirs acts on a role it does not know (docs/sound.md).
    int error = ca_proplist_sets(sound, CA_PROP_MEDIA_ROLE, VESKER_DESKTOP_ID);
    // Else the file's path stands in the mixers.
    if (error == CA_SUCCESS)
        error = ca_proplist_sets(sound, CA_PROP_MEDIA_NAME, "Chime");
    return error;
}
