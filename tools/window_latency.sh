#!/bin/sh
# Runs window-latency in a private X server (Xvfb with openbox) against the
# program, and prints its lines:
#
#   tools/window_latency.sh COUNT CLICKS [after-frame] -- [taskset -c CPUS] build/rivuly
set -eu
cd "$(dirname "$0")/.."
latency=build/tools/window-latency
[ -x "$latency" ] || { echo "window_latency: build first: $latency is missing" >&2; exit 1; }

. tools/x_session.sh
x_script window_latency

open_x_session window_latency
QT_QPA_PLATFORM=xcb "$latency" "$@"
