#!/bin/sh
# Takes the README's picture of the running program: Rivuly in an X server of
# its own (Xvfb, with openbox for the window frame), shot with its frame
# after a few seconds of swimming, written to docs/screenshot.png.
#
#   tools/screenshot.sh [RIVULY]     (default: build/rivuly)
set -eu
cd "$(dirname "$0")/.."
rivuly=${1:-build/rivuly}
out=docs/screenshot.png
[ -x "$rivuly" ] || { echo "screenshot: build first: $rivuly is missing" >&2; exit 1; }

work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids="$!"
tries=100
while [ ! -s "$work/display" ]; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

openbox --sm-disable >/dev/null 2>&1 &
pids="$pids $!"
sleep 1
QT_QPA_PLATFORM=xcb "$rivuly" >/dev/null 2>&1 &
pids="$! $pids"
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ривулы$' | head -n 1)
# The pointer away from the window, so no tooltip shows.
xdotool mousemove 1000 760
sleep 4

# The frame: the client area widened by the frame's extents.
set -- $(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
left=$1 right=$2 top=$3 bottom=$4
x=$(xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left Y: *//p')
import -window root -crop "$((713 + left + right))x$((627 + top + bottom))+$((x - left))+$((y - top))" +repage \
    -strip "$out"
echo "screenshot: wrote $out"
