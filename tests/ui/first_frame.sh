#!/bin/sh
# The window's first look in a real X server: from before the program starts
# until a second after its window is up, the whole screen is captured again
# and again. In every capture that shows the window's frame, the client area
# shows the photograph with the controls: never the black of a client area
# that nothing has painted yet.
#
#   first_frame.sh RIVULY PROBE WATER_JPG
set -eu

rivuly=$1
probe=$2
water=$3

. "$(dirname "$0")/../../tools/x_session.sh"
x_script first_frame import xwininfo xprop

open_x_session first_frame

# capture LOOP: whole-screen captures one after another, until told to stop.
# (Each takes some 40 ms; three loops side by side take one every 15 ms or
# so.) Until the window has been found only a loop's last 20 are kept: the
# window maps at most half a second before it is found.
capture() {
    n=0
    while [ ! -e "$work/stop" ] && [ $n -lt 3000 ]; do
        n=$((n + 1))
        import -window root "$work/burst-$1-$(printf %04d $n).bmp" 2>/dev/null || true
        [ -e "$work/found" ] || rm -f "$work/burst-$1-$(printf %04d $((n - 20))).bmp"
    done
}
loops=""
for loop in 1 2 3; do
    capture $loop &
    loops="$loops $!"
done
stop_capturing() {
    touch "$work/stop"
    for pid in $loops; do wait "$pid" 2>/dev/null || true; done
    loops=""
}
sleep 0.3

start_app "$work/rivuly.log" "$rivuly"
found=0
find_window && found=1
touch "$work/found"
[ "$found" -eq 1 ] || { stop_capturing; fail "no window titled Ривулы appeared"; }
sleep 1
stop_capturing

# Where the client area and the frame's top lie on the screen.
geometry=$(xwininfo -id "$wid")
x=$(echo "$geometry" | awk '/Absolute upper-left X/ { print $4 }')
y=$(echo "$geometry" | awk '/Absolute upper-left Y/ { print $4 }')
top=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //' | cut -d, -f3 | tr -d ' ')
[ "$top" -gt 0 ] || fail "the frame has no title bar"
# The window as it stands once it has settled, for its column of controls.
import -window "$wid" "$work/settled.png" || fail "screenshot of the settled window"

seen=0
for shot in "$work"/burst-*.bmp; do
    [ -e "$shot" ] || continue
    # Captures from before the map show no frame: the screen is black there.
    frame_black=$("$probe" colour "$shot" "$x" $((y - top)) 713 "$top" 0 0 0)
    [ "$frame_black" -lt $((713 * top)) ] || continue
    seen=$((seen + 1))
    name=$(basename "$shot")
    black=$("$probe" colour "$shot" $((x + 2)) $((y + 2)) 621 621 0 0 0)
    [ "$black" -lt 3856 ] || fail "$name: $black pixels of the water are black (a client area not painted)"
    photo=$("$probe" changed "$shot" "$water" $((x + 2)) $((y + 2)) 621 621 0 0 | cut -d' ' -f1)
    [ "$photo" -lt 200000 ] || fail "$name: the photograph does not show on the water ($photo pixels differ)"
    column=$("$probe" changed "$shot" "$work/settled.png" $((x + 628)) "$y" 85 304 628 0 | cut -d' ' -f1)
    [ "$column" -lt 200 ] || fail "$name: the controls are not drawn ($column pixels of the column differ)"
done
[ "$seen" -ge 5 ] || fail "only $seen captures showed the window"
echo "first_frame: the photograph and the controls in all $seen captures from the map on"
