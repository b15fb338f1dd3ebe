#!/bin/sh
# The desktop metadata as appstreamcli sees it, offline.
#   validate-metainfo.sh validate FILE
#   validate-metainfo.sh validate-tree PREFIX
# The project has no public homepage and names none rather than a made-up
# one. Where this appstreamcli asks for one (url-homepage-missing, which the
# older ones do not know), its override option lowers that issue to a note.
set -eu
command=$1
shift
override=""
if appstreamcli "$command" --no-net --format=yaml "$@" 2>/dev/null \
    | grep -qx -- '- tag: url-homepage-missing'; then
    override=--override=url-homepage-missing=info
fi
# shellcheck disable=SC2086
exec appstreamcli "$command" --no-net $override "$@"
