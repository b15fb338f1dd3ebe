#!/bin/sh
# Prints the id of the first visible window of process PID titled exactly
# TITLE, on the X server of DISPLAY, waiting up to SECONDS (default 20).
#   find-window.sh PID TITLE [SECONDS]
# A search that walks every window dies when another one goes meanwhile, so
# it is asked again until it answers; it gives up early when PID has ended.
set -eu
pid=$1
title=$2
tries=$(( ${3:-20} * 20 ))
while :; do
    wid=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -n1) || true
    if [ -n "$wid" ]; then
        echo "$wid"
        exit 0
    fi
    tries=$((tries - 1))
    if [ "$tries" -le 0 ] || ! kill -0 "$pid" 2>/dev/null; then
        exit 1
    fi
    sleep 0.05
done
