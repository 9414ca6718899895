#!/bin/sh
# The screensaver's own window, for trying it out: it shows the water over
# all of it, again after a resize while it runs; F11 makes it fill the
# screen; Esc ends the program with status 0.
#
#   own_window.sh SAVER
set -eu

saver=$1

. "$(dirname "$0")/../../tools/x_session.sh"
. "$(dirname "$0")/saver_checks.sh"
x_script saver_own_window import convert xwininfo

open_x_session saver_own_window
start_app "$work/saver.log" "$saver" --count 300
find_window 60 "$app_pid" || fail "no window titled Ривулы appeared"

# size WINDOW: its width x height, as the X server has it.
size() { xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'; }
# water_to_the_edges SIZE: a screenshot of the window is SIZE (WxH), and the
# strips 8 pixels wide along its four sides all look like the water.
water_to_the_edges() {
    import -window "$wid" "$work/shot.png" 2>/dev/null || return 1
    [ "$(identify -format '%wx%h' "$work/shot.png")" = "$1" ] || return 1
    w=${1%x*} h=${1#*x}
    for strip in "8x$h+0+0" "8x$h+$((w - 8))+0" "${w}x8+0+0" "${w}x8+0+$((h - 8))"; do
        convert "$work/shot.png" -crop "$strip" +repage "$work/strip.png" 2>/dev/null || return 1
        looks_like_water "$work/strip.png" || return 1
    done
}
# has_size SIZE: the window is SIZE (WxH).
has_size() { [ "$(size "$wid")" = "$1" ]; }

wait_for 300 water_to_the_edges "$(size "$wid")" || fail "the window does not show the water to its edges"

xdotool windowsize "$wid" 900 300
wait_for 100 has_size 900x300 ||
    fail "the window did not take the size 900 x 300: $(size "$wid")"
wait_for 300 water_to_the_edges 900x300 || fail "after the resize the water does not reach the window's edges"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended at the resize"

xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key F11
wait_for 100 has_size 1280x1024 ||
    fail "F11 did not make the window fill the screen: $(size "$wid")"
wait_for 300 water_to_the_edges 1280x1024 || fail "in full screen the water does not reach the edges"

xdotool key Escape
wait_for 100 app_ended "$app_pid" || fail "Esc did not end the program within ten seconds"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "Esc ended it with status $status; $(tail -n 5 "$work/saver.log")"
echo "saver_own_window: water to the edges at every size, F11 fills the screen, Esc ends it"
