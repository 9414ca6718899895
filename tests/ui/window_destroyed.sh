#!/bin/sh
# Destroys Rivuly's window from another client (xdotool windowclose, X's
# DestroyWindow, which no window manager sees as a close) while a large
# swarm runs, and checks that the program ends, with status 0 as after a
# close. A program that missed the destruction would run on for good; ten
# seconds leave room for the end of a sanitized build on two busy cores.
#
#   window_destroyed.sh RIVULY
set -eu

rivuly=$1

. "$(dirname "$0")/../../tools/x_session.sh"
x_script window_destroyed

open_x_session window_destroyed
open_window "$rivuly"

# A busy program, so that its end is not that of an idle one: 4000 swimmers.
xdotool mousemove --window "$wid" $at_txt click 1 key ctrl+a BackSpace type 4000
xdotool mousemove --window "$wid" $at_Command1 click 1
sleep 1
app_alive || fail "the program ended before its window was destroyed"

xdotool windowclose "$wid"
wait_for 100 app_ended || fail "the program still runs ten seconds after its window was destroyed"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status; $(tail -n 5 "$work/rivuly.log")"
