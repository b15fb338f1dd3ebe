#!/bin/sh
# The layer order of src/: the form (src/*) reaches only the platform
# (src/platform), the platform reaches only the back-ends (src/backend), and
# nothing reaches up. The include paths keep a name from reaching a layer it
# may not (each target exports only its own folder, the form only its
# header), but a quoted include is looked for beside the including file
# first, so a path such as "backend/x11window.h" or "../veskform.h" gets past
# them, and a target given src/ as a folder would let <backend/x11window.h>
# through. So each include is resolved as the compiler would, a quoted one
# beside the file first, then each in the layers' folders (src/ among them),
# and the layer of the file it finds is checked. Names found nowhere in src/
# are generated, Qt or system headers. A bare name two layers hold would be
# one the compiler resolves by target, so it fails too.
#   check-layers.sh SRC_DIR
set -eu
src=$(cd "$1" && pwd)

layer_of() {
    case "$1" in
        "$src"/platform/*) echo platform ;;
        "$src"/backend/*) echo backend ;;
        "$src"/*/*) echo other ;;
        "$src"/*) echo form ;;
    esac
}

# The file a path names, without "..".
real() {
    echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# The layers each layer may include: itself and the one below.
may_include() {
    case "$1:$2" in
        form:form | form:platform | platform:platform | platform:backend | backend:backend) return 0 ;;
        *) return 1 ;;
    esac
}

list=$(mktemp)
trap 'rm -f "$list" "$list.names"' EXIT
find "$src" \( -name '*.h' -o -name '*.cpp' -o -name '*.ui' \) | sort >"$list"
status=0
checked=0
while IFS= read -r file; do
    from=$(layer_of "$file")
    dir=$(dirname "$file")
    # Each include as it is written: "name" or <name>. A form file's custom
    # widget headers are included by the code uic writes in the build tree,
    # so only the include paths find them, as they find <name>.
    case "$file" in
        *.ui) sed -n 's/.*<header[^>]*>[[:space:]]*\([^<[:space:]]*\)[[:space:]]*<\/header>.*/<\1>/p' "$file" ;;
        *) sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\("[^"]*"\).*/\1/p' \
            -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\(<[^>]*>\).*/\1/p' "$file" ;;
    esac >"$list.names"
    while IFS= read -r written; do
        checked=$((checked + 1))
        name=${written#?}
        name=${name%?}
        if [ "${written#\"}" != "$written" ] && [ -f "$dir/$name" ]; then
            target=$(real "$dir/$name")
        else
            target=
            for folder in "$src" "$src/platform" "$src/backend"; do
                [ -f "$folder/$name" ] || continue
                found=$(real "$folder/$name")
                if [ -n "$target" ] && [ "$found" != "$target" ]; then
                    echo "FAIL: ${file#"$src"/} includes $written, which two layers hold" >&2
                    status=1
                fi
                target=$found
            done
            [ -n "$target" ] || continue
        fi
        to=$(layer_of "$target")
        if ! may_include "$from" "$to"; then
            echo "FAIL: ${file#"$src"/} ($from) includes $written ($to)" >&2
            status=1
        fi
    done <"$list.names"
done <"$list"
[ "$checked" -gt 0 ] || { echo "FAIL: no includes found under $src" >&2; exit 1; }
exit $status
