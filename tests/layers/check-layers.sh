#!/bin/sh
# The layer order of src/: the form (src/*) reaches only the platform
# (src/platform), the platform reaches only the back-ends (src/backend), and
# nothing reaches up. The include paths already keep a bare name from
# reaching a layer it may not (each target exports only its own folder), but
# a quoted include is looked for beside the including file first, so a path
# such as "backend/x11window.h" or "../veskform.h" gets past them. Each quoted
# include is resolved beside the file, then in the layers' folders, and the
# layer of the file it finds is checked; names found nowhere in src/ are
# generated or system headers. A bare name two layers hold would be one the
# compiler resolves by target, so it fails too.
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

# The layers each layer may include: itself and the one below.
may_include() {
    case "$1:$2" in
        form:form | form:platform | platform:platform | platform:backend | backend:backend) return 0 ;;
        *) return 1 ;;
    esac
}

list=$(mktemp)
trap 'rm -f "$list" "$list.names"' EXIT
find "$src" \( -name '*.h' -o -name '*.cpp' \) | sort >"$list"
status=0
checked=0
while IFS= read -r file; do
    from=$(layer_of "$file")
    dir=$(dirname "$file")
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" >"$list.names"
    while IFS= read -r name; do
        checked=$((checked + 1))
        if [ -f "$dir/$name" ]; then
            target="$dir/$name"
        else
            target=
            for folder in "$src" "$src/platform" "$src/backend"; do
                [ -f "$folder/$name" ] || continue
                if [ -n "$target" ]; then
                    echo "FAIL: ${file#"$src"/} includes \"$name\", which two layers hold" >&2
                    status=1
                fi
                target="$folder/$name"
            done
            [ -n "$target" ] || continue
        fi
        target=$(cd "$(dirname "$target")" && pwd)/$(basename "$target")
        to=$(layer_of "$target")
        if ! may_include "$from" "$to"; then
            echo "FAIL: ${file#"$src"/} ($from) includes \"$name\" ($to)" >&2
            status=1
        fi
    done <"$list.names"
done <"$list"
[ "$checked" -gt 0 ] || { echo "FAIL: no includes found under $src" >&2; exit 1; }
exit $status
