#!/bin/sh
# Every run path of the binaries in a folder names only absolute folders or
# ones relative to the binary ($ORIGIN): an empty entry, or a relative one,
# makes the loader look in whatever folder the program is started from.
#   runpaths.sh DIR
set -eu
status=0
checked=0
for f in "$1"/*; do
    [ -f "$f" ] && [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || continue
    # Split on ':' keeping empty fields: a leading, trailing or doubled colon
    # is an empty entry.
    bad=$(printf '%s\n' "$paths" | awk -F: '{ for (i = 1; i <= NF; i++) if ($i !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) printf "[%s] ", $i }')
    if [ -n "$bad" ]; then
        echo "FAIL: $f: run path $paths has the entries $bad" >&2
        status=1
    fi
done
[ "$checked" -gt 0 ] || { echo "FAIL: no binaries in $1" >&2; exit 1; }
exit $status
