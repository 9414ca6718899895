#!/bin/sh
# A field's refusal in a real X server, as a user meets it, in English and in
# Russian: "1" typed into the count field and Заново pressed turns the field
# pink and opens the refusal beside it; the pink stays while the text would
# still be refused, goes at the first key that makes it acceptable, and comes
# back only at the next press. A refused jitter opens its refusal as it is
# typed, and the key that corrects it takes both away. Every tooltip is at
# most about 400 px wide and lies beside what it explains: the field, or the
# whole ring of wall toggles.
#
#   refusal_clears.sh RIVULY PROBE LOCALE_DIR    (LOCALE_DIR holds a generated ru_RU.UTF-8)
set -eu

rivuly=$1
probe=$2
locales=$3

. "$(dirname "$0")/../../tools/x_session.sh"
x_script refusal_clears import xwininfo

open_x_session refusal_clears

shots=0
shot() { # the whole screen: the tooltips open beside the window
    shots=$((shots + 1))
    shot_file="$work/shot$shots.png"
    import -window root "$shot_file" || fail "screenshot $shots"
}
# Window pixels (the window's client area from its top-left corner) on the screen.
at() { echo $((x + $1)) $((y + $2)); }
pink() { # X Y W H in the window: pink pixels there, on the last shot
    "$probe" colour "$shot_file" $(at "$1" "$2") "$3" "$4" 255 200 200
}
# The tooltip's face on the last shot: count left top width height.
tip() { "$probe" box "$shot_file" 0 0 1280 1024 255 255 220; }
# beside WHAT X Y W H: the tip of the last shot is on it, at most about
# 400 px wide, and clear of the window's rectangle X Y W H.
beside() {
    set -- "$1" $(at "$2" "$3") "$4" "$5"
    box=$(tip)
    set -- "$@" $box
    [ "$6" -gt 0 ] || fail "$language: $1: no tooltip"
    # The face is inside the tip's frame of 1 px.
    [ "$9" -le 408 ] || fail "$language: $1: the tooltip is $9 px wide"
    if [ $(($7 + $9 + 1)) -gt "$2" ] && [ $(($7 - 1)) -lt $(($2 + $4)) ] &&
        [ $(($8 + ${10} + 1)) -gt "$3" ] && [ $(($8 - 1)) -lt $(($3 + $5)) ]; then
        fail "$language: $1: the tooltip ($box) covers it"
    fi
}
# wait_tip WHAT: waits up to 3 s for a tooltip to open.
wait_tip() {
    tries=0
    while shot && [ "$(tip | cut -d' ' -f1)" -eq 0 ]; do
        tries=$((tries + 1))
        [ $tries -lt 15 ] || fail "$language: $1: no tooltip opened"
        sleep 0.2
    done
}


session() { # LANGUAGE ENV...
    language=$1
    shift
    start_app "$work/rivuly-$language.log" env "$@" "$rivuly"
    find_window || fail "$language: no window titled Ривулы appeared"
    geometry=$(xwininfo -id "$wid")
    x=$(echo "$geometry" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(echo "$geometry" | awk '/Absolute upper-left Y/ { print $4 }')

    # --- "1" and Заново: pink, and the refusal beside the field.
    xdotool mousemove --window "$wid" $at_txt click 1
    xdotool key ctrl+a
    xdotool type 1
    xdotool mousemove --window "$wid" $at_Command1 click 1
    sleep 0.5
    shot
    [ "$(pink $area_txt_face)" -gt 20 ] || fail "$language: \"1\" and Заново: the field is not pink"
    beside "the count's refusal" $area_txt

    # --- Emptied, still refused: still pink. One key of "100" later the
    # text would be accepted: the pink goes at once.
    xdotool mousemove --window "$wid" $at_txt_right click 1
    xdotool mousemove $off_window
    xdotool key End BackSpace
    sleep 0.3
    shot
    [ "$(pink $area_txt_face)" -gt 20 ] || fail "$language: the emptied field lost its pink"
    xdotool type 10
    sleep 0.3
    shot
    [ "$(pink $area_txt_face)" -eq 0 ] || fail "$language: \"10\" is still pink"
    xdotool type 0
    sleep 0.3
    shot
    [ "$(pink $area_txt_face)" -eq 0 ] || fail "$language: \"100\" is pink"

    # --- A refused text again: no pink until Заново is pressed.
    xdotool key ctrl+a
    xdotool type 1
    sleep 0.3
    shot
    [ "$(pink $area_txt_face)" -eq 0 ] || fail "$language: \"1\" retyped is pink before Заново"
    xdotool mousemove --window "$wid" $at_Command1 click 1
    sleep 0.5
    shot
    [ "$(pink $area_txt_face)" -gt 20 ] || fail "$language: \"1\" and Заново again: the field is not pink"
    beside "the count's refusal, again" $area_txt

    # --- The jitter: a tenth beyond single range opens the refusal as it is
    # typed, with the pointer away; the key that corrects it takes the pink
    # and the tooltip away.
    xdotool mousemove --window "$wid" $at_txt2_right click 1
    xdotool mousemove $off_window
    xdotool key ctrl+a
    xdotool type 10000000000000000000000000000000000000000
    sleep 0.5
    shot
    [ "$(pink $area_txt2_face)" -gt 20 ] || fail "$language: a jitter of 10^40 is not pink"
    beside "the jitter's refusal" $area_txt2
    xdotool key BackSpace
    sleep 0.3
    shot
    [ "$(pink $area_txt2_face)" -eq 0 ] || fail "$language: a jitter of 10^39 is pink"
    [ "$(tip | cut -d' ' -f1)" -eq 0 ] || fail "$language: the jitter's refusal stayed open: $(tip)"
    xdotool key ctrl+a
    xdotool type 4

    # --- Hovered, a wall toggle's tooltip leaves the whole ring clear; the
    # count field's leaves the field clear.
    for hover in "$at_BB1 the top wall" "$at_BB2 the right wall" "$at_BB3 the bottom wall" "$at_BB4 the left wall" \
        "$at_txt the count field"; do
        set -- $hover
        xdotool mousemove $off_window
        sleep 0.5
        xdotool mousemove --window "$wid" "$1" "$2"
        shift 2
        wait_tip "$*"
        case $* in
            *wall) beside "$*" $area_BB ;;
            *) beside "$*" $area_txt ;;
        esac
    done

    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    echo "refusal_clears: $language: the refusal follows the text; tooltips beside what they explain"
}

session English
session Russian -u LC_ALL LANG=ru_RU.UTF-8 LOCPATH="$locales"
