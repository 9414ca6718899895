#!/bin/sh
# Ends Rivuly's real window again and again while a large swarm runs, on two
# cores, the three ways a user or a desktop ends it: the close button of the
# window's frame, Alt+F4, and the window destroyed by another client (which
# ends the event loop with the window still there). Every run must end with
# status 0 and say nothing: under a sanitizer, a thread of the program still
# running as main returns makes the leak check at exit fail, now and then.
# So that this shows every time, the first run of each way is under gdb,
# stopped at exit(), as main has returned: no thread may be left then but
# the main one and Qt's D-Bus thread, idle, which Qt itself ends at exit.
#
#   orderly_exit.sh RIVULY [RUNS]
set -eu

rivuly=$1
runs=${2:-30}

. "$(dirname "$0")/../../tools/x_session.sh"
x_script orderly_exit xwininfo taskset gdb

# The first two cores this test may use: few cores are when a thread left
# running at the exit shows.
cores=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | while IFS=- read -r low high; do
    seq "$low" "${high:-$low}"
done | head -n 2 | paste -sd, -)

open_x_session orderly_exit

# The window manager's frame around the window, once it has one.
framed() {
    frame=$(xwininfo -tree -id "$wid" | awk '/Parent window id/ { print $4 }')
    [ -n "$frame" ] && [ "$frame" != "$(xwininfo -root | awk '/Window id/ { print $4 }')" ]
}

close_button() {
    wait_for 100 framed || fail "run $run: the window got no frame"
    framed
    x=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y/ { print $4 }')
    width=$(xwininfo -id "$frame" | awk '/Width/ { print $2 }')
    # The close button: the title bar's last, a few pixels in from its end.
    xdotool mousemove $((x + width - 11)) $((y + 10)) click 1
}

# Alt+F4 through the window manager, with its own retries.
alt_f4() { close_by_alt_f4 || true; }

run=1
while [ "$run" -le "$runs" ]; do
    case $((run % 3)) in
    1) way=close_button ;;
    2) way=alt_f4 ;;
    *) way="xdotool windowclose" ;;
    esac
    log="$work/rivuly-$run.log"
    if [ "$run" -le 3 ]; then
        # LeakSanitizer cannot work under ptrace; gdb answers for it here.
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" start_app "$log" taskset -c "$cores" \
            gdb -q -batch -nx -iex 'set debuginfod enabled off' -ex 'set breakpoint pending on' \
            -ex 'break -qualified exit' -ex run -ex 'info threads' -ex continue --args "$rivuly"
    else
        start_app "$log" taskset -c "$cores" "$rivuly"
    fi
    find_window 60 || fail "run $run: no window titled Ривулы appeared"
    # A busy program, so that its end is not that of an idle one: 4000
    # swimmers, with the pass's worker threads at work.
    xdotool mousemove --window "$wid" $at_txt click 1 key ctrl+a BackSpace type 4000
    xdotool mousemove --window "$wid" $at_Command1 click 1
    sleep 1
    app_ended && fail "run $run: the program ended before it was ended; $(tail -n 5 "$log")"

    tries=0
    while app_alive && [ $tries -lt 3 ]; do
        $way "$wid"
        tries=$((tries + 1))
        wait_for 100 app_ended || true
    done
    wait_for 200 app_ended || fail "run $run ($way): the program did not end"
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "run $run ($way): status $status; $(tail -n 5 "$log")"
    ! grep -qE 'Sanitizer|runtime error|^==[0-9]+==' "$log" || fail "run $run ($way): $(grep -m 5 -E 'Sanitizer|runtime error|^==[0-9]+==' "$log")"
    if [ "$run" -le 3 ]; then
        grep -q 'hit Breakpoint 1, .*exit (status=0)' "$log" || fail "run $run ($way): gdb saw no exit(0); $(tail -n 5 "$log")"
        # The threads gdb lists at exit(): "* 1 Thread ... "rivuly" ...", one a line.
        left=$(grep -E '^\*? +[0-9]+ +Thread ' "$log" | grep -vE '^\* +1 |"QDBusConnection"' || true)
        [ -z "$left" ] || fail "run $run ($way): threads still there as main returned:
$left"
        grep -q 'exited normally' "$log" || fail "run $run ($way): no normal end under gdb; $(tail -n 5 "$log")"
    fi
    echo "orderly_exit: run $run ($way, $tries tries): status 0, nothing said"
    run=$((run + 1))
done
