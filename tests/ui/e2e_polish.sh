#!/bin/sh
# The window's finer points in a real X server, as a user meets them: no
# tooltip opens over the water (a control beside it has one), the water
# shows the keyboard focus on its border, and the keyboard works "Заново":
# Tab and Shift+Tab reach it, Enter, keypad Enter and Space make a fresh
# swarm, Enter in the count field does not.
#
#   e2e_polish.sh RIVULY PROBE WATER_JPG
set -eu

rivuly=$1
probe=$2
water=$3

. "$(dirname "$0")/../../tools/x_session.sh"
x_script e2e_polish import xwininfo xprop

open_x_session e2e_polish

open_window "$rivuly"
wait_for 50 sh -c "[ \"\$(xdotool getwindowfocus)\" = $wid ]" || fail "the window did not get the keyboard focus"

shot() {
    import -window "$wid" "$work/$1.png" || fail "screenshot $1"
}
# changed SHOT REFERENCE X Y W H [RX RY]: how many pixels differ.
changed() {
    "$probe" changed "$@" | cut -d' ' -f1
}
# The swimmers' pixels on the surface's client area.
drawn() {
    changed "$work/$1.png" "$water" $area_PIC 0 0 # the photograph from its corner
}

# The program's own windows straight on the root, mapped: its main window
# hangs in the window manager's frame, so these are its tooltips and popups.
base=$((wid & ~0x1fffff))
popups() {
    xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }' | while read -r w; do
        [ $((w & ~0x1fffff)) -eq "$base" ] && xwininfo -id "$w" | grep -q 'IsViewable' && echo "$w"
    done | wc -l
}

# --- Resting on the water opens no tooltip; on "Заново" one opens.
xdotool mousemove --window "$wid" 300 300
sleep 1.5
[ "$(popups)" -eq 0 ] || fail "a tooltip opened over the water"
xdotool mousemove --window "$wid" $at_Command1
sleep 1.5
[ "$(popups)" -eq 1 ] || fail "no tooltip over Заново ($(popups) windows)"
xdotool mousemove $off_window
sleep 0.8
[ "$(popups)" -eq 0 ] || fail "the tooltip stayed open"

# --- The focus starts on the water, which shows it on its border's outer
# line; Tab takes it to "Заново" and the line goes back.
sleep 0.5
shot focused
xdotool key Tab
sleep 0.5
shot unfocused
outer=$(changed "$work/focused.png" "$work/unfocused.png" 0 0 625 1)
[ "$outer" -ge 600 ] || fail "the water's border shows no focus ($outer pixels of its top line differ)"
inner=$(changed "$work/focused.png" "$work/unfocused.png" 1 1 623 1)
[ "$inner" -eq 0 ] || fail "the focus frame reaches the border's inner line ($inner pixels)"
many=$(drawn unfocused)
[ "$many" -gt 1000 ] || fail "only $many pixels of swimmers at the start"

# set_count TEXT: types TEXT into the count field, then Shift+Tab goes back
# to "Заново".
set_count() {
    xdotool mousemove --window "$wid" $at_txt_right click 1
    xdotool key ctrl+a
    xdotool type "$1"
    xdotool mousemove $off_window key shift+Tab
}
# press_and_count KEY NAME: presses KEY, waits until the tails have grown
# (a fresh swarm starts with every tail on its home), and prints the
# swimmers' pixels.
press_and_count() {
    xdotool key "$1"
    sleep 1.5
    shot "$2"
    drawn "$2"
}

# A swarm of 2 draws a small share of what the first swarm of 100 drew, a
# fresh swarm of 100 a good part of it.
two() { [ "$1" -lt $((many / 4)) ]; }
hundred() { [ "$1" -gt $((many / 3)) ]; }
# press_and_count_hundred KEY NAME: as press_and_count, but a fresh swarm of
# 100 may take longer than 1.5 s to spread its tails on a slow or busy
# machine (a sanitizer build, other tests beside it), so the shots go on for
# up to 6 s more until it has; prints the last count.
press_and_count_hundred() {
    pixels=$(press_and_count "$1" "$2")
    tries=0
    while ! hundred "$pixels" && [ $tries -lt 8 ]; do
        sleep 0.75
        shot "$2"
        pixels=$(drawn "$2")
        tries=$((tries + 1))
    done
    echo "$pixels"
}

set_count 2
enter=$(press_and_count Return enter)
two "$enter" || fail "Enter on Заново made no swarm of 2 ($enter pixels, $many at the start)"
set_count 100
keypad=$(press_and_count_hundred KP_Enter keypad)
hundred "$keypad" || fail "keypad Enter on Заново made no swarm of 100 ($keypad pixels, $many at the start)"
set_count 2
space=$(press_and_count space space)
two "$space" || fail "Space on Заново made no swarm of 2 ($space pixels, $many at the start)"

# Enter in the count field itself changes nothing.
xdotool mousemove --window "$wid" $at_txt_right click 1
xdotool key ctrl+a
xdotool type 100
xdotool mousemove $off_window
in_field=$(press_and_count Return in_field)
two "$in_field" || fail "Enter in the count field rebuilt the swarm ($in_field pixels, $many at the start)"

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "e2e_polish: no tooltip on the water, focus on its border, Enter, keypad Enter and Space on Заново"
