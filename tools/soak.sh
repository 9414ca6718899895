#!/bin/sh
# Soaks Rivuly's real window with random input in an X server of its own
# (Xvfb, openbox): clicks on every control, random texts in both fields,
# drags in and out of the water, rebuilds with counts up to 32767, the 3D
# look and the pin on and off. Passes when, at the end, the program is alive
# and repainting and its resident memory grew by at most 2 MB after the
# warm-up. Prints the figures.
#
#   tools/soak.sh [SECONDS [RIVULY [SEED]]]   (default 600 s, build/rivuly, a new seed)
#
# The run opens with one rebuild of 32767 swimmers, stepped and drawn in 3D, so
# that the arrays that keep their largest size reach it first; then come
# SECONDS of random input. The warm-up is their first minute, or the first
# third of a shorter run (20 s of the 60 s run in the test command): resident
# memory is read at its end and at the end of the run, each time after a
# rebuild with 100 swimmers and a second of running, so that both readings
# are of the same state. It is also printed ten times along the way.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
rivuly=${2:-build/rivuly}
seed=${3:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
[ -x "$rivuly" ] || { echo "soak: build first: $rivuly is missing" >&2; exit 1; }
warmup=60
[ "$seconds" -ge 180 ] || warmup=$((seconds / 3))

. tools/x_session.sh
x_script "soak (seed $seed)" compare import
open_x_session soak
open_window "$rivuly"
xdotool windowmove --sync "$wid" 100 100 >/dev/null 2>&1 || true

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$app_pid/status"; }
now() { cut -d. -f1 /proc/uptime; }

# The random input, made up front from the seed so that a run can be
# repeated: one action a line, fields split by "|".
#   click|X|Y            a click at window pixel X, Y
#   count|TEXT           TEXT typed into the count field, then "Заново"
#   noise|TEXT           TEXT typed into the jitter field
#   drag|X0|Y0|X1|Y1|X2|Y2   press on the water, move through X1, Y1 to X2, Y2
#                        (possibly outside the window), release there
places="$at_Command1|$at_txt|$at_txt2|$at_B1|$at_B2|$at_BB1|$at_BB2|$at_BB3|$at_BB4"
awk -v seed="$seed" -v places="$places" 'BEGIN {
    srand(seed)
    split(places, controls, "|")
    split("abc|Ривулы|🐟|юркуны 🐠|0,5|1e9|+|-|.|  |x1|١٢", words, "|")
    for (n = 0; n < 100000; n++) {
        r = rand()
        if (r < 0.40) {
            if (rand() < 0.8) print "click|" controls[1 + int(rand() * 9)]
            else print "click|" 2 + int(rand() * 621) "|" 2 + int(rand() * 621)
        } else if (r < 0.60) {
            print "count|" text(rand() < 0.02 ? 32767 : (rand() < 0.15 ? 4000 : 400))
        } else if (r < 0.80) {
            print "noise|" text(rand() < 0.9 ? 60 : 1e12)
        } else {
            printf "drag|%d|%d|%d|%d|%d|%d\n", 2 + rand() * 621, 2 + rand() * 621,
                2 + rand() * 621, 2 + rand() * 621, -200 + rand() * 1100, -200 + rand() * 1000
        }
    }
}
function text(top,   r) {
    r = rand()
    if (r < 0.55) return int(rand() * top)
    if (r < 0.65) return "-" int(rand() * top)
    if (r < 0.75) return sprintf("%.2f", rand() * top)
    if (r < 0.80) return ""
    if (r < 0.95) return words[1 + int(rand() * 12)]
    return int(rand() * top) words[1 + int(rand() * 12)]
}' | sed 's/|\([0-9]*\) \([0-9]*\)$/|\1|\2/' >"$work/actions"

act() {
    case $1 in
    click) xdotool mousemove --window "$wid" "$2" "$3" click 1 ;;
    count)
        xdotool mousemove --window "$wid" $at_txt click 1 key ctrl+a BackSpace
        [ -z "$2" ] || xdotool type --delay 2 -- "$2"
        xdotool mousemove --window "$wid" $at_Command1 click 1
        ;;
    noise)
        xdotool mousemove --window "$wid" $at_txt2 click 1 key ctrl+a BackSpace
        [ -z "$2" ] || xdotool type --delay 2 -- "$2"
        ;;
    drag)
        xdotool mousemove --window "$wid" "$2" "$3" mousedown 1
        xdotool mousemove --window "$wid" -- "$4" "$5"
        sleep 0.05
        xdotool mousemove --window "$wid" -- "$6" "$7"
        sleep 0.05
        xdotool mouseup 1
        ;;
    esac
}

# Back to a known state: jitter 4, 100 swimmers; then a second of running.
settle() {
    act noise 4
    act count 100
    sleep 1
}


# repainting: how many pixels of the water change in half a second, a pixel
# counting when its colour moved by more than a few levels (ImageMagick's
# compare prints the count, and exits 1 when it is not 0).
repainting() {
    import -window "$wid" -crop 621x621+2+2 +repage "$work/a.png"
    sleep 0.5
    import -window "$wid" -crop 621x621+2+2 +repage "$work/b.png"
    compare -metric AE -fuzz 3% "$work/a.png" "$work/b.png" null: 2>&1 | awk '{ printf "%d\n", $1 }' || true
}

# The run opens with the largest swarm in the 3D look, the largest frame
# there is, so that every array, and the allocator's own thresholds, reach
# their largest sizes before the baseline: what grows after that is growth,
# not a first visit. (The surface keeps a large frame's lines to draw them on
# the worker threads, and a 3D frame has three times the lines.)
opened=$(now)
before=$(rss)
act click $at_B2
act count 32767
tries=0
# Made (its arrays are resident), then stepped and drawn (the water changes).
until [ "$(rss)" -gt $((before + 3000)) ]; do
    tries=$((tries + 1))
    [ $tries -lt 600 ] || fail "no swarm of 32767 swimmers within a minute"
    sleep 0.1
done
until [ "$(repainting)" -gt 200 ]; do
    tries=$((tries + 1))
    [ $tries -lt 600 ] || fail "no frame of 32767 swimmers within a minute"
    app_alive || fail "the program ended with 32767 swimmers"
done
# A few more frames, as the tails fill and spread out, then the plain look.
sleep 3
act click $at_B2
echo "soak: 32767 swimmers made, stepped and drawn in 3D in $(($(now) - opened)) s; then $seconds s of random input"
start=$(now)
actions=0
baseline=""
# Resident memory as the run goes, whatever the state, ten times a run.
step=$((seconds / 10))
[ "$step" -gt 0 ] || step=1
next_report=$step
while IFS='|' read -r kind a b c d e f; do
    elapsed=$(($(now) - start))
    [ "$elapsed" -lt "$seconds" ] || break
    app_alive || fail "the program ended after $actions actions"
    if [ "$elapsed" -ge "$next_report" ]; then
        echo "soak: ${elapsed} s, $actions actions: resident memory $(rss) kB"
        next_report=$((elapsed + step))
    fi
    if [ -z "$baseline" ] && [ "$elapsed" -ge "$warmup" ]; then
        settle
        baseline=$(rss)
        baseline_at=$elapsed
        cp "/proc/$app_pid/smaps" "$work/smaps.warm" 2>/dev/null || true
    fi
    act "$kind" "$a" "$b" "$c" "$d" "$e" "$f" 2>>"$work/xdotool.log" || true
    actions=$((actions + 1))
    sleep 0.05
done <"$work/actions"

app_alive || fail "the program ended after $actions actions"
# A tick of a large swarm can hold the window for a while: it must answer
# within a minute.
settle
tries=0
while :; do
    moved=$(repainting)
    [ "$moved" -le 200 ] || break
    tries=$((tries + 1))
    [ $tries -lt 120 ] || fail "not repainting at the end: $moved pixels changed in 0.5 s"
    app_alive || fail "the program ended"
done
final=$(rss)
# What each mapping holds, kept with the logs if the run fails.
cp "/proc/$app_pid/smaps" "$work/smaps.end" 2>/dev/null || true
[ -n "$baseline" ] || fail "the run ended before the warm-up did"
growth=$((final - baseline))
echo "soak: $seconds s, $actions random actions, seed $seed; alive, repainting ($moved pixels changed in 0.5 s)"
echo "soak: resident memory ${baseline} kB after the warm-up (${baseline_at} s), ${final} kB at the end: grew ${growth} kB (at most 2048)"
[ "$growth" -le 2048 ] || fail "resident memory grew by $growth kB after the warm-up"
