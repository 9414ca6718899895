#!/bin/sh
# Runs window-pace in a private X server (Xvfb with openbox), as a user's
# desktop would show the window, and prints its one line:
#
#   tools/window_pace.sh COUNT SECONDS [3d]
#   tools/window_pace.sh bare SECONDS
set -eu
cd "$(dirname "$0")/.."
pace=build/tools/window-pace
[ -x "$pace" ] || { echo "window_pace: build first: $pace is missing" >&2; exit 1; }

work=$(mktemp -d)
wm_pid="" xvfb_pid=""
cleanup() {
    for pid in $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    for pid in $wm_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

. tools/x_session.sh
start_x_session "$work" || exit 1
QT_QPA_PLATFORM=xcb "$pace" "$@"
