#!/bin/sh
# The window never waits for the swarm. At COUNT swimmers on two cores
# (32,767, the most; 11,585 under a sanitizer, an eighth of the pairs, whose
# tick takes seconds there too), a tick takes seconds: a click on «3D» just
# after a frame has come shows before the next frame does, every time, and
# Alt+F4 just after a frame ends the program, with status 0, before the tick
# then under way could have finished (sooner than the time between two
# frames).
#
#   never_waits.sh RIVULY WINDOW_LATENCY [COUNT]
set -eu

rivuly=$1
latency=$2
count=${3:-32767}

. "$(dirname "$0")/../../tools/x_session.sh"
x_script never_waits taskset

# The last two of the cores this test may use.
cpus=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n' |
    awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; ++c) print c }' | tail -n 2 | paste -sd, -)
[ -n "$cpus" ] || fail "no cores to pin the program to"

open_x_session never_waits
QT_QPA_PLATFORM=xcb "$latency" "$count" 3 after-frame -- taskset -c "$cpus" "$rivuly" >"$work/latency.log" 2>&1 ||
    fail "window-latency failed: $(tail -n 1 "$work/latency.log")"
cat "$work/latency.log"
summary=$(tail -n 1 "$work/latency.log")
field() { echo "$summary" | awk -v name="$1" '{ for (i = 1; i < NF; ++i) if ($i == name) print $(i + 1) }'; }

[ "$(field frame_first)" = 0 ] || fail "a frame came before the click showed, on cores $cpus: $summary"
[ "$(field status)" = 0 ] || fail "the program ended with status $(field status): $summary"
awk -v ended="$(field close_ms)" -v tick="$(field tick_ms)" 'BEGIN { exit !(ended < tick) }' ||
    fail "the close took longer than a tick, on cores $cpus: $summary"
