#!/bin/sh
# check-layers.sh fails on each kind of include that breaks the order, and
# only on those: a check that never fails would let every layer reach
# anywhere. Each row adds one bad include to a small tree that passes.
#   check-layers-fails.sh CHECK_LAYERS
set -u
check=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

# A tree in the same order as src/, with every kind of include that is
# allowed: beside the file, a bare name one layer down, an angle-bracket
# name one layer down, a custom widget's header, generated and system headers.
tree() {
    rm -rf "$tmp/src"
    mkdir -p "$tmp/src/platform" "$tmp/src/backend"
    printf '#include "button.h"\n#include <cstdio>\n' >"$tmp/src/veskform.h"
    printf '#include "veskform.h"\n#include "ui_veskform.h"\n#include <button.h>\n' >"$tmp/src/veskform.cpp"
    printf '<header>button.h</header>\n' >"$tmp/src/veskform.ui"
    printf '#include <QWidget>\n' >"$tmp/src/platform/button.h"
    printf '#include "button.h"\n#include "x11window.h"\n#include <x11window.h>\n' >"$tmp/src/platform/button.cpp"
    printf '#include <xcb/xcb.h>\n' >"$tmp/src/backend/x11window.h"
    printf '#include "x11window.h"\n' >"$tmp/src/backend/x11window.cpp"
}

tree
"$check" "$tmp/src" 2>"$tmp/err" || fail "a tree in order failed: $(cat "$tmp/err")"

# file | the include added to it | what it is
while IFS='|' read -r file include what; do
    tree
    echo "$include" >>"$tmp/src/$file"
    if "$check" "$tmp/src" 2>"$tmp/err"; then
        fail "$what passed: $include in $file"
    fi
    grep -qF "FAIL: $file (" "$tmp/err" || fail "$what not reported for $file: $(cat "$tmp/err")"
done <<'EOF'
platform/button.cpp|#include "../veskform.h"|a quoted path up
veskform.cpp|#include "backend/x11window.h"|a quoted path two layers down
veskform.cpp|#include <backend/x11window.h>|an angle-bracket path two layers down
veskform.ui|   <header>../backend/x11window.h</header>|a custom widget's header two layers down
backend/x11window.cpp|#include "button.h"|a bare name one layer up
backend/x11window.cpp|# include <veskform.h>|an angle-bracket name two layers up
EOF
echo "check-layers ok"
