#!/bin/sh
# Compares the window's pace of two builds in one private X session (Xvfb,
# openbox), their runs alternated in rounds of A, B, B, A so that a drift of
# the machine's speed falls on both alike:
#
#   tools/window_pace_ab.sh ROUNDS CPUS SECONDS A B COUNT...
#
# A and B are two builds' window-pace programs; each run is
# `taskset -c CPUS PROGRAM COUNT SECONDS 3d`. Prints every run's line after
# its build's letter, then for each build and count the mean ticks a second
# of its runs, their range and how many there were.
set -eu
[ $# -ge 6 ] || { echo "usage: $0 ROUNDS CPUS SECONDS A B COUNT..." >&2; exit 2; }
rounds=$1 cpus=$2 seconds=$3 a=$4 b=$5
shift 5
for program in "$a" "$b"; do
    [ -x "$program" ] || { echo "window_pace_ab: $program is missing" >&2; exit 1; }
done
cd "$(dirname "$0")/.."
. tools/x_session.sh
x_script window_pace_ab taskset
open_x_session window_pace_ab

round=1
while [ "$round" -le "$rounds" ]; do
    for which in A B B A; do
        program=$a
        [ "$which" = A ] || program=$b
        for count in "$@"; do
            line=$(QT_QPA_PLATFORM=xcb taskset -c "$cpus" "$program" "$count" "$seconds" 3d 2>/dev/null | tail -n 1)
            echo "$which $line" | tee -a "$work/runs"
        done
    done
    round=$((round + 1))
done
awk '$2 == "count" {
        key = $1 " " $3; n[key]++; sum[key] += $5
        if (!(key in low) || $5 < low[key]) low[key] = $5
        if (!(key in high) || $5 > high[key]) high[key] = $5
    }
    END {
        for (key in n) printf "%s: %.2f ticks a second (%.2f to %.2f), %d runs\n", key, sum[key] / n[key], low[key], high[key], n[key]
    }' "$work/runs" | sort
