#!/bin/sh
# Opens Rivuly's real window in an X server of its own, works it with the
# pointer and the keyboard as a user would, and checks what it shows on
# screenshots. openbox gives the window its frame and closes it on Alt+F4.
#
#   e2e.sh RIVULY PROBE WATER_JPG
set -eu

rivuly=$1
probe=$2
water=$3

. "$(dirname "$0")/../../tools/x_session.sh"
x_script e2e import xwininfo xprop

open_x_session e2e

open_window "$rivuly"

# --- The window: title, client area, frame, icon.
xprop -id "$wid" _NET_WM_NAME | grep -q '= "Ривулы"$' || fail "title: $(xprop -id "$wid" _NET_WM_NAME)"
geometry=$(xwininfo -id "$wid")
echo "$geometry" | grep -q 'Width: 713$' || fail "client width: $(echo "$geometry" | grep Width)"
echo "$geometry" | grep -q 'Height: 627$' || fail "client height: $(echo "$geometry" | grep Height)"
xprop -id "$wid" _NET_FRAME_EXTENTS | grep -Eq '= [0-9]+, [0-9]+, [1-9][0-9]*, ' || fail "no title bar"
icons=$(xprop -id "$wid" _NET_WM_ICON | grep -c 'Icon (\(16 x 16\|32 x 32\|48 x 48\|64 x 64\|128 x 128\))' || true)
[ "$icons" -eq 5 ] || fail "window icon: expected images of 16, 32, 48, 64 and 128 px, found $icons"

shot() {
    import -window "$wid" "$work/$1.png" || fail "screenshot $1"
    [ "$("$probe" size "$work/$1.png")" = "713 627" ] || fail "screenshot $1 is not 713 x 627"
}
# changed SHOT REFERENCE X Y W H [RX RY]: how many pixels differ (first number).
changed() {
    "$probe" changed "$@" | cut -d' ' -f1
}
photo_at_surface="0 0"  # the photograph's corner that lies there

sleep 1
shot running1
sleep 0.5
shot running2

# --- The photograph on the surface and around the controls.
beside=$(changed "$work/running1.png" "$water" 625 0 3 627)
[ "$beside" -eq 0 ] || fail "$beside pixels between the surface and the column are not the photograph"
below=$(changed "$work/running1.png" "$water" 628 304 85 323)
[ "$below" -eq 0 ] || fail "$below pixels below the wall toggles are not the photograph"
green=$("$probe" colour "$work/running1.png" $area_PIC 192 255 192)
[ "$green" -eq 0 ] || fail "the surface's pale green shows through ($green pixels)"

# --- Swimmers are drawn, over a photograph that mostly still shows, and move.
drawn=$(changed "$work/running1.png" "$water" $area_PIC $photo_at_surface)
[ "$drawn" -gt 1000 ] || fail "only $drawn pixels of swimmers on the surface"
[ "$drawn" -lt 200000 ] || fail "the photograph hardly shows on the surface ($drawn pixels changed)"
moved=$(changed "$work/running2.png" "$work/running1.png" $area_PIC)
[ "$moved" -gt 500 ] || fail "the swarm did not move between two shots ($moved pixels changed)"
black_flat=$("$probe" colour "$work/running2.png" $area_PIC 0 0 0)

# --- "3D" adds black to the frame; clicking it again takes it away.
xdotool mousemove --window "$wid" $at_B2 click 1
sleep 0.5
shot threeD
black_3d=$("$probe" colour "$work/threeD.png" $area_PIC 0 0 0)
[ "$black_3d" -gt $((5 * black_flat + 500)) ] || fail "3D drew $black_3d black pixels, flat $black_flat"
xdotool mousemove --window "$wid" $at_B2 click 1
sleep 0.5
shot flat
black_again=$("$probe" colour "$work/flat.png" $area_PIC 0 0 0)
[ "$black_again" -lt $((black_3d / 5)) ] || fail "3D stayed on: $black_again black pixels"

# --- A drag over the surface pulls the swarm along with the pointer. The
# pointer at window pixel (x, y) lies at surface units (x - 2) * 95.05102 /
# 621 across and likewise down; the swarm takes them as world units, drawn
# 6.22 pixels a unit across and 6.15 down. So a swimmer held by the pointer
# is drawn at (2 + (x - 2) * 0.95203, 2 + (y - 2) * 0.94132).
pointer_x() { echo $((2 + ($1 - 2) * 100000 / 95203)); }
pointer_y() { echo $((2 + ($1 - 2) * 100000 / 94132)); }
near() { # SHOT X Y: the pixels that differ from the photograph near (X, Y), and their mean
    "$probe" changed "$1" "$water" $(($2 - 60)) $(($3 - 60)) 120 120 $(($2 - 62)) $(($3 - 62))
}
# The press goes where the swimmers are thickest, the drag ends on the
# emptiest spot well away from there.
grid="100 200 300 400 500"
most=-1
for gy in $grid; do
    for gx in $grid; do
        count=$(near "$work/flat.png" "$gx" "$gy" | cut -d' ' -f1)
        if [ "$count" -gt "$most" ]; then most=$count; from_x=$gx; from_y=$gy; fi
    done
done
least=""
for gy in $grid; do
    for gx in $grid; do
        [ $(((gx - from_x) * (gx - from_x) + (gy - from_y) * (gy - from_y))) -ge $((240 * 240)) ] || continue
        count=$(near "$work/flat.png" "$gx" "$gy" | cut -d' ' -f1)
        if [ -z "$least" ] || [ "$count" -lt "$least" ]; then least=$count; to_x=$gx; to_y=$gy; fi
    done
done
x0=$(pointer_x "$from_x")
y0=$(pointer_y "$from_y")
x1=$(pointer_x "$to_x")
y1=$(pointer_y "$to_y")
xdotool mousemove --window "$wid" "$x0" "$y0" mousedown 1
sleep 0.5
steps=80
i=0
while [ $i -le $steps ]; do
    xdotool mousemove --window "$wid" $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps))
    sleep 0.04
    i=$((i + 1))
done
# The swarm follows the held button tick by tick: on busy cores a sanitized
# build takes longer to bring it, so look again for up to ten seconds.
waited=0
while :; do
    sleep 1
    shot dragged
    set -- $(near "$work/dragged.png" "$to_x" "$to_y")
    [ "$1" -le $((least + 600)) ] && [ "$waited" -lt 10 ] || break
    waited=$((waited + 1))
done
xdotool mouseup 1
[ "$1" -gt $((least + 600)) ] ||
    fail "the drag from ($from_x, $from_y) to ($to_x, $to_y) brought no swimmers: $1 pixels there, $least before"

# --- A refused count: the swarm keeps running and the count field turns
# pink, with the reason in a tooltip. (Last, so that the tooltip covers
# nothing that is checked above.)
xdotool mousemove --window "$wid" $at_txt_right click 1
xdotool key ctrl+a
xdotool type 1
xdotool mousemove --window "$wid" $at_Command1 click 1
sleep 0.3
shot refused1
sleep 0.3
shot refused2
[ "$("$probe" colour "$work/refused1.png" 631 84 4 12 255 200 200)" -eq 48 ] || fail "the refused count field is not tinted"
moved=$(changed "$work/refused2.png" "$work/refused1.png" $area_PIC)
[ "$moved" -gt 500 ] || fail "the swarm stopped after a refused count ($moved pixels changed)"

# --- Closing the window with Alt+F4 ends the program with status 0.
xdotool windowactivate --sync "$wid" 2>/dev/null || true
focused=$(xdotool getwindowfocus)
[ "$focused" = "$wid" ] || fail "the window has not the keyboard focus for Alt+F4 ($focused)"
close_by_alt_f4 || fail "the program did not end after Alt+F4 on its window, three times"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "e2e: window opened, drew and moved the swarm, switched 3D, followed a drag, and closed"
