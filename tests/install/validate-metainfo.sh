#!/bin/sh
# The desktop metadata as appstreamcli sees it, offline.
#   validate-metainfo.sh validate FILE
#   validate-metainfo.sh validate-tree PREFIX
# The project has no public homepage and names none rather than a made-up
# one. Newer appstreamcli versions fail the metadata for that alone
# (url-homepage-missing); older ones do not know the issue and refuse to
# override it. So the result is read from the exit status only, whatever the
# version prints: a plain pass passes, otherwise a pass with that one issue
# lowered to a note; anything else fails, with the plain run's report.
set -eu
command=$1
shift
status=0
plain=$(appstreamcli "$command" --no-net "$@" 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
    printf '%s\n' "$plain"
    exit 0
fi
if lowered=$(appstreamcli "$command" --no-net --override=url-homepage-missing=info "$@" 2>&1); then
    printf '%s\n' "$lowered"
    exit 0
fi
printf '%s\n' "$plain"
exit "$status"
