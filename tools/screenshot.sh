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

. tools/x_session.sh
x_script screenshot import

open_x_session screenshot
open_window "$rivuly"
# The pointer away from the window, so no tooltip shows.
xdotool mousemove $off_window
sleep 4

# The frame: the client area widened by the frame's extents.
set -- $(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
left=$1 right=$2 top=$3 bottom=$4
x=$(xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left Y: *//p')
import -window root -crop "$((713 + left + right))x$((627 + top + bottom))+$((x - left))+$((y - top))" +repage \
    -strip "$out"
echo "screenshot: wrote $out"
