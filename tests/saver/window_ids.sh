#!/bin/sh
# Where the screensaver draws, case by case: a window id in decimal or hex,
# XSCREENSAVER_WINDOW against --window-id and --root, a window that does not
# exist, garbage; each checked by its exit status and its message, and each
# one that runs by the water it shows in the window it was given, then by
# its end with status 0 on SIGTERM. Then its end when that window is
# destroyed, SIGTERM in the middle of the frames of the largest swarm, and
# the end of the X server under the saver on the root window.
#
#   window_ids.sh SAVER
set -eu

saver=$1

. "$(dirname "$0")/../../tools/x_session.sh"
. "$(dirname "$0")/saver_checks.sh"
x_script saver_window_ids import convert xev

open_x_session saver_window_ids

# A fresh white window for each case to draw on: xev's.
target_pid=""
new_target() {
    [ -z "$target_pid" ] || { kill "$target_pid" 2>/dev/null || true; wait "$target_pid" 2>/dev/null || true; }
    xev -geometry 320x240+20+20 -name "saver-target-$1" -event structure >/dev/null 2>&1 &
    target_pid=$!
    wait_for 300 sh -c "xdotool search --onlyvisible --name '^saver-target-$1\$' | grep -q ." ||
        fail "$1: no window to draw on appeared"
    target=$(xdotool search --onlyvisible --name "^saver-target-$1\$" | head -n 1)
    target_hex=$(printf '0x%x' "$target")
    looks_like_water_not() { ! shows_water "$target" "$work/$1-before.png"; }
    looks_like_water_not "$1" || fail "$1: the fresh window already shows water"
}
# At the exit the script's status goes on to close_x_session, which ends with it.
trap 'x_status=$?; set +e; kill "$target_pid" 2>/dev/null; (exit "$x_status"); close_x_session' EXIT

# A window id that no window has: within the ids of a client that never connected.
nowhere=0x7ffffff

# NAME|VARIABLE|ARGUMENTS|STATUS|MESSAGE: VARIABLE (XSCREENSAVER_WINDOW,
# "-" for unset) and ARGUMENTS may name the fresh window as @dec or @hex;
# STATUS run means it draws on the window and runs until SIGTERM.
cases="decimal|-|--count 50 --window-id @dec|run|
hex|-|--count 50 -window-id @hex|run|
variable|@hex|--count 50|run|
variable_without_0x|@bare|--count 50|run|
variable_before_root|@hex|--count 50 --root|run|
argument_before_variable|$nowhere|--count 50 --window-id @hex|run|
argument_before_a_good_variable|@hex|--window-id $nowhere|1|rivuly-saver: no window $nowhere on the X server (BadWindow)
no_such_window|-|-window-id $nowhere|1|rivuly-saver: no window $nowhere on the X server (BadWindow)
garbage|-|--window-id 12ab|2|rivuly-saver: --window-id \"12ab\": a window id is a decimal number, or hex after 0x, not 0
zero|-|--window-id 0|2|rivuly-saver: --window-id \"0\": a window id is a decimal number, or hex after 0x, not 0
garbage_variable|zz|--count 50|2|rivuly-saver: XSCREENSAVER_WINDOW \"zz\": a window id there is hex, not 0
bad_option_with_a_window|@hex|--count 1|2|rivuly-saver: --count \"1\": the count must be a whole number from 2 to 32767"

echo "$cases" | while IFS='|' read -r name variable arguments status message; do
    new_target "$name"
    bare=${target_hex#0x}
    fill() { echo "$1" | sed "s/@dec/$target/g; s/@hex/$target_hex/g; s/@bare/$bare/g"; }
    args=$(fill "$arguments")
    log="$work/$name.log"
    # shellcheck disable=SC2086 # the arguments are meant to split into words
    if [ "$variable" = - ]; then
        QT_QPA_PLATFORM=xcb "$saver" $args >"$log" 2>&1 &
    else
        XSCREENSAVER_WINDOW=$(fill "$variable") QT_QPA_PLATFORM=xcb "$saver" $args >"$log" 2>&1 &
    fi
    pid=$!
    if [ "$status" = run ]; then
        wait_for 300 shows_water "$target" "$work/$name.png" ||
            { kill "$pid" 2>/dev/null; fail "$name: the window shows no water"; }
        end_saver "$pid" 50 "$name"
        [ ! -s "$log" ] || fail "$name: said $(cat "$log")"
    else
        wait_for 300 app_ended "$pid" ||
            { kill "$pid" 2>/dev/null; fail "$name: still running, status $status expected"; }
        got=0
        wait "$pid" || got=$?
        [ "$got" -eq "$status" ] || fail "$name: status $got, $status expected; said $(cat "$log")"
        [ "$(cat "$log")" = "$message" ] || fail "$name: said \"$(cat "$log")\", \"$message\" expected"
        shows_water "$target" "$work/$name.png" && fail "$name: drew on the window"
    fi
    echo "$name: as expected"
done

# No X server where DISPLAY points: one line, status 1.
status=0
DISPLAY=:65000 "$saver" --root >"$work/no_server.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "no_server: status $status, 1 expected; said $(cat "$work/no_server.log")"
[ "$(cat "$work/no_server.log")" = 'rivuly-saver: cannot open the X display ":65000"' ] ||
    fail "no_server: said $(cat "$work/no_server.log")"

# The window destroyed under a running saver: it ends, status 0.
new_target destroyed
QT_QPA_PLATFORM=xcb "$saver" --count 2000 --window-id "$target" >"$work/destroyed.log" 2>&1 &
app_pid=$!
wait_for 300 shows_water "$target" "$work/destroyed.png" || fail "destroyed: the window shows no water"
xdotool windowclose "$target" 2>/dev/null || kill "$target_pid"
wait_for 100 app_ended "$app_pid" || fail "destroyed: still running ten seconds after its window went"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "destroyed: status $status; said $(cat "$work/destroyed.log")"

# SIGTERM while the largest swarm ticks and draws, frame after frame: the
# program ends, status 0, without waiting for the tick under way (a
# sanitized build's tick of 32,767 swimmers on two busy cores takes tens of
# seconds). A minute is the limit of a program that missed the signal, not
# a measure of speed.
new_target largest
QT_QPA_PLATFORM=xcb "$saver" --count 32767 --3d --window-id "$target" >"$work/largest.log" 2>&1 &
app_pid=$!
wait_for 600 shows_water "$target" "$work/largest.png" || fail "largest: the window shows no water"
sleep 0.5
end_saver "$app_pid" 600 largest
app_pid=""

# The X server goes away under a running saver: Qt's one line, status 1,
# at once. On the root window, which the server keeps until it has closed
# every client down: a window of another client's goes with that client,
# and a saver that hears of it first ends by its window's end, status 0.
kill "$target_pid" 2>/dev/null || true
wait "$target_pid" 2>/dev/null || true
QT_QPA_PLATFORM=xcb "$saver" --count 500 --root >"$work/server_gone.log" 2>&1 &
app_pid=$!
wait_for 300 shows_water root "$work/server_gone.png" || fail "server_gone: the screen shows no water"
stop_x_session
wait_for 100 app_ended "$app_pid" || fail "server_gone: still running ten seconds after the X server ended"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 1 ] || fail "server_gone: status $status, 1 expected; said $(cat "$work/server_gone.log")"
grep -q "X11 connection broke" "$work/server_gone.log" || fail "server_gone: said $(cat "$work/server_gone.log")"
echo "saver_window_ids: every case as expected"
