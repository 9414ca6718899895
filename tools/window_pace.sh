#!/bin/sh
# Runs window-pace, or with `latency` window-latency, in a private X server
# (Xvfb with openbox), as a user's desktop would show the window, and prints
# its lines:
#
#   tools/window_pace.sh COUNT SECONDS [3d]
#   tools/window_pace.sh bare SECONDS
#   tools/window_pace.sh latency COUNT CLICKS [after-frame] -- [taskset -c CPUS] build/rivuly
set -eu
cd "$(dirname "$0")/.."
program=build/tools/window-pace
if [ "${1:-}" = latency ]; then
    program=build/tools/window-latency
    shift
fi
[ -x "$program" ] || { echo "window_pace: build first: $program is missing" >&2; exit 1; }

. tools/x_session.sh
x_script window_pace

open_x_session window_pace
QT_QPA_PLATFORM=xcb "$program" "$@"
