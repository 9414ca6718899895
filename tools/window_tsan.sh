#!/bin/sh
# Runs Rivuly's whole window under ThreadSanitizer in a private X session
# (Xvfb, openbox) and works it as a user would: a fresh swarm of each COUNT,
# clicks on every control, text typed into both fields (refused texts too),
# drags in the water, the keyboard, then Alt+F4. Each count runs pinned to
# the first N cores this script may use, for each N of CORES. Fails when a
# report has a frame of Rivuly's own code in the stacks of its accesses,
# locks or threads; reports wholly inside Qt's and xcb's libraries that
# tools/tsan-qt.supp does not cover are counted and shown, but pass.
#
#   tools/window_tsan.sh [CORES [COUNTS]]   (default "2 8" and "100 10000 32767")
#
# It builds the window in build-tsan/ (the tsan preset) first; set
# RIVULY_TSAN_NO_BUILD=1 to run what is built. The suppressions are
# tests/sanitizers/tsan.supp and tools/tsan-qt.supp; RIVULY_TSAN_QT_SUPP
# names another file for the second (/dev/null: none, to see every report
# inside Qt). The reports are kept in the session's folder, said at the end,
# when it fails.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd -P)
cores_list=${1:-2 8}
counts=${2:-100 10000 32767}

if [ -z "${RIVULY_TSAN_NO_BUILD:-}" ]; then
    jobs=$(nproc)
    [ "$jobs" -le 6 ] || jobs=6
    { [ -f build-tsan/CMakeCache.txt ] || cmake --preset tsan; } >/dev/null
    cmake --build --preset tsan -j "$jobs" --target rivuly >/dev/null
fi
rivuly=$root/build-tsan/rivuly
[ -x "$rivuly" ] || { echo "window_tsan: $rivuly is missing" >&2; exit 1; }

. tools/x_session.sh
x_script window_tsan taskset import compare
open_x_session window_tsan

# oneTBB's entries and Qt's in one file: ThreadSanitizer takes one.
cat tests/sanitizers/tsan.supp "${RIVULY_TSAN_QT_SUPP:-tools/tsan-qt.supp}" >"$work/suppressions"

# The first N cores of those this script may use.
first_cores() {
    sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n' |
        awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; ++c) print c }' | head -n "$1" | paste -sd, -
}

# How many pixels of the water changed since the last call (the first call
# counts against a black picture).
: >"$work/last.png"
water_changed() {
    import -window "$wid" -crop 621x621+2+2 +repage "$work/now.png" 2>/dev/null || { echo 0; return; }
    if [ -s "$work/last.png" ]; then
        compare -metric AE -fuzz 3% "$work/last.png" "$work/now.png" null: 2>&1 | awk '{ printf "%d\n", $1 }' || true
    else
        echo 1000000
    fi
    mv "$work/now.png" "$work/last.png"
}

# Waits up to $1 seconds for the water to show $2 new frames (each seen as
# a change of more than 50 pixels); returns 1 if it does not.
frames_come() {
    frames_left=$2
    frames_until=$(($(date +%s) + $1))
    water_changed >/dev/null
    while [ "$frames_left" -gt 0 ]; do
        [ "$(date +%s)" -lt "$frames_until" ] || return 1
        app_alive || return 1
        sleep 0.3
        [ "$(water_changed)" -le 50 ] || frames_left=$((frames_left - 1))
    done
}

click() { xdotool mousemove --window "$wid" $1 click 1; }
type_into() {
    click "$1"
    xdotool key ctrl+a BackSpace
    [ -z "$2" ] || xdotool type --delay 5 -- "$2"
}

# One session's input at COUNT swimmers: each step comes while a tick may
# be under way, so that it is taken at once or queued for the tick's end.
work_window() {
    type_into "$at_txt" "$1"
    click "$at_Command1"
    frames_come 600 1 || fail "$session: no frame of $1 swimmers within ten minutes"
    click "$at_B2"
    click "$at_B1"
    for wall in "$at_BB1" "$at_BB2" "$at_BB3" "$at_BB4"; do click "$wall"; done
    # A drag through the water and out of the window, and the pointer
    # moving over it with no button held.
    xdotool mousemove --window "$wid" 300 300 mousedown 1
    for point in "320 310" "400 200" "600 600" "700 400" "-50 -50"; do
        xdotool mousemove --window "$wid" -- $point
        sleep 0.05
    done
    xdotool mouseup 1
    xdotool mousemove --window "$wid" 100 500 sleep 0.05 mousemove --window "$wid" 500 100
    # The jitter: accepted, a text that starts with no number, one too
    # large for a single-precision tenth, and back.
    for text in 12.5 abc 1e50 4; do type_into "$at_txt2" "$text"; done
    # A refused count, then the count mended without "Заново".
    type_into "$at_txt" 1e9
    click "$at_Command1"
    type_into "$at_txt" "$1"
    # A tooltip over the count field.
    xdotool mousemove --window "$wid" $at_txt_right sleep 1.2
    # The keyboard: the focus from the water round the controls, and Space
    # on "Заново".
    click "$at_B1"
    for wall in "$at_BB1" "$at_BB2" "$at_BB3" "$at_BB4"; do click "$wall"; done
    xdotool mousemove --window "$wid" 300 300 click 1 key Tab space Tab Tab shift+Tab shift+Tab Tab Tab Tab Tab space
    frames_come 600 2 || fail "$session: fewer than two frames after the input within ten minutes"
    click "$at_B2"
    frames_come 600 1 || fail "$session: no frame after the last click within ten minutes"
}

# The reports of one log with a frame of the program's own sources (built
# ones, from build-tsan/, included), other than main.cpp, whose frames are
# under every stack of the window's thread. A stack counts but the one of
# a heap block's allocation: the memory may be Rivuly's while both accesses
# are Qt's. Prints "project" or "other", then the report's summary, and
# with a project frame the first of them.
classify() {
    awk -v root="$root/" '
        /^WARNING: ThreadSanitizer:/ { inside = 1; counted = 1; mine = ""; next }
        !inside { next }
        /^SUMMARY: ThreadSanitizer:/ {
            sub(/^SUMMARY: ThreadSanitizer: /, "")
            print (mine != "" ? "project" : "other") "\t" $0 (mine != "" ? "\t" mine : "")
            inside = 0
            next
        }
        /^  [^ ]/ { counted = $0 !~ /^  Location is heap block/ }
        counted && /^    #[0-9]+ / {
            for (i = 3; i <= NF; ++i) {
                if (index($i, root) == 1 && index($i, root "main.cpp:") != 1) {
                    if (mine == "") mine = $2 " " $i
                    break
                }
            }
        }
    ' "$@"
}

: >"$work/reports"
status=0
for n in $cores_list; do
    cpus=$(first_cores "$n")
    for count in $counts; do
        session="$count swimmers on cores $cpus"
        rm -f "$work"/report.*
        TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:history_size=7:suppressions=$work/suppressions:log_path=$work/report" \
            start_app "$work/rivuly.log" taskset -c "$cpus" "$rivuly"
        find_window 120 "$app_pid" || fail "$session: no window titled Ривулы appeared"
        : >"$work/last.png"
        started=$(date +%s)
        work_window "$count"
        close_by_alt_f4 || fail "$session: Alt+F4 did not end the program"
        ended=0
        wait "$app_pid" || ended=$?
        app_pid=""
        # 66: ThreadSanitizer's status after a report.
        [ "$ended" -eq 0 ] || [ "$ended" -eq 66 ] || fail "$session: the program ended with status $ended"
        logs=$(ls "$work"/report.* 2>/dev/null || true)
        found=""
        [ -z "$logs" ] || found=$(classify $logs)
        project=$(printf '%s\n' "$found" | grep -c '^project' || true)
        other=$(printf '%s\n' "$found" | grep -c '^other' || true)
        echo "window_tsan: $session: $((project + other)) reports, $project with a frame of Rivuly's; $(($(date +%s) - started)) s"
        if [ -n "$found" ]; then
            printf '%s\n' "$found" | sed "s|$root/||g; s/^/  /"
            for log in $logs; do
                cp "$log" "$work/kept-$n-$count-${log##*.}"
            done
        fi
        printf '%s\n' "$found" | sed "s/^/$n $count\t/" >>"$work/reports"
        [ "$project" -eq 0 ] || status=1
    done
done
[ "$status" -eq 0 ] || fail "reports with a frame of Rivuly's own code (logs: $work/kept-*)"
echo "window_tsan: passed: no report with a frame of Rivuly's own code"
