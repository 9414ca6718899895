#!/bin/sh
# Measures the screensaver as it runs on the root window of a private Xvfb
# of 1920 x 1080 x 24, both pinned to CPUS (a taskset list), a fresh server
# for each run:
#
#   tools/saver_measure.sh cpu COUNT CPUS [RUNS]
#     the saver's CPU time (user and system, /proc/PID/stat) over 5 s after
#     2 s of settling, and the X server's, in ms a second;
#   tools/saver_measure.sh term COUNT CPUS [RUNS]
#     the time from SIGTERM, sent 3 s after the start, to the process's end
#     as its parent sees it, in ms.
#
# SAVER names another build of the saver (default build/saver/rivuly).
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 3 ] || { echo "usage: $0 cpu|term COUNT CPUS [RUNS]" >&2; exit 2; }
what=$1 count=$2 cpus=$3 runs=${4:-5}
saver=${SAVER:-build/saver/rivuly}
[ -x "$saver" ] || { echo "saver_measure: build first: $saver is missing" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "saver_measure: needs Xvfb (Debian package xvfb)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/rivuly-saver-measure.XXXXXX")
xvfb_pid="" saver_pid=""
cleanup() {
    [ -z "$saver_pid" ] || kill "$saver_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now_ns() { date +%s%N; }

run=1
while [ "$run" -le "$runs" ]; do
    : >"$work/display"
    taskset -c "$cpus" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    tries=100
    while [ ! -s "$work/display" ] && [ "$tries" -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    [ -s "$work/display" ] || { echo "saver_measure: Xvfb did not start" >&2; exit 1; }
    DISPLAY=:$(cat "$work/display") taskset -c "$cpus" "$saver" --root --count "$count" 2>"$work/saver.log" &
    saver_pid=$!
    case $what in
    cpu)
        sleep 2
        saver0=$(cpu_of "$saver_pid") server0=$(cpu_of "$xvfb_pid")
        sleep 5
        saver1=$(cpu_of "$saver_pid") server1=$(cpu_of "$xvfb_pid")
        kill -TERM "$saver_pid"
        wait "$saver_pid" || true
        echo "run $run: saver $(((saver1 - saver0) * 1000 / ticks / 5)) ms/s, X server $(((server1 - server0) * 1000 / ticks / 5)) ms/s"
        ;;
    term)
        sleep 3
        start=$(now_ns)
        kill -TERM "$saver_pid"
        status=0
        wait "$saver_pid" || status=$?
        end=$(now_ns)
        echo "run $run: ended $(((end - start) / 1000000)) ms after SIGTERM, status $status"
        ;;
    *) echo "usage: $0 cpu|term COUNT CPUS [RUNS]" >&2; exit 2 ;;
    esac
    saver_pid=""
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    run=$((run + 1))
done
