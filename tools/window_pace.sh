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

. tools/x_session.sh
x_script window_pace

open_x_session window_pace
QT_QPA_PLATFORM=xcb "$pace" "$@"
