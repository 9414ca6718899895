#!/bin/sh
# How the screensaver's pixels reach the X server. Where the server has
# MIT-SHM, the picture lies in memory the server shares, one segment of the
# window's size, made afresh at a resize; where it has none, or cannot
# attach the saver's memory (as a server on another machine cannot), the
# pixels go in the requests. Each way, the window shows the water with
# tails that move, and SIGTERM ends the saver with status 0.
#
#   shared_memory.sh SAVER
set -eu

saver=$1

. "$(dirname "$0")/../../tools/x_session.sh"
. "$(dirname "$0")/saver_checks.sh"
x_script saver_shared_memory import convert compare xev

open_x_session saver_shared_memory

# A second server, without MIT-SHM.
: >"$work/plain-display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -extension MIT-SHM 3>"$work/plain-display" 2>"$work/plain-xvfb.log" &
plain_pid=$!
target_pid=""
# At the exit the script's status goes on to close_x_session, which ends with it.
trap 'x_status=$?; set +e; kill "$target_pid" "$plain_pid" 2>/dev/null; wait "$plain_pid" 2>/dev/null; (exit "$x_status"); close_x_session' EXIT
wait_for 100 test -s "$work/plain-display" || fail "the server without MIT-SHM did not start"
plain_display=:$(cat "$work/plain-display")
wait_for 100 env DISPLAY="$plain_display" xprop -root || fail "the server without MIT-SHM does not answer"

# A memory that no server can attach: the saver's own IPC namespace, whose
# segments the server cannot find. A container may allow no new namespace
# at all; that case is then left out, and says so.
if unshare --ipc true 2>/dev/null; then
    apart="unshare --ipc"
elif unshare --map-root-user --ipc true 2>/dev/null; then
    apart="unshare --map-root-user --ipc"
else
    apart=""
fi

# The bytes of the saver's shared segments, one line each, from its map.
segments() {
    { grep /SYSV "/proc/$1/maps" 2>/dev/null || true; } | while read -r range _; do
        echo $((0x${range#*-} - 0x${range%-*}))
    done
}
# A segment's bytes for a window of W x H: whole pages.
segment_for() { echo $((($1 * $2 * 4 + 4095) / 4096 * 4096)); }
has_segment() { [ "$(segments "$1")" = "$2" ]; }

# shows_moving_water WINDOW NAME: the window shows the water, and its tails
# move within half a second.
shows_moving_water() {
    wait_for 300 shows_water "$1" "$work/$2-first.png" || fail "$2: the window shows no water"
    sleep 0.5
    import -window "$1" "$work/$2-second.png" || fail "$2: no second screenshot"
    looks_like_water "$work/$2-second.png" || fail "$2: half a second later the window shows no water"
    moved=$(compare -metric AE "$work/$2-first.png" "$work/$2-second.png" null: 2>&1 || true)
    [ "${moved%% *}" -gt 50 ] 2>/dev/null || fail "$2: the tails did not move: $moved pixels changed"
}

# With MIT-SHM: a segment of the window's size, and a new one at a resize.
xev -geometry 320x240+20+20 -name saver-target-shared -event structure >/dev/null 2>&1 &
target_pid=$!
wait_for 300 sh -c "xdotool search --onlyvisible --name '^saver-target-shared\$' | grep -q ." ||
    fail "shared: no window to draw on appeared"
target=$(xdotool search --onlyvisible --name '^saver-target-shared$' | head -n 1)
QT_QPA_PLATFORM=xcb "$saver" --count 300 --window-id "$target" >"$work/shared.log" 2>&1 &
app_pid=$!
shows_moving_water "$target" shared
has_segment "$app_pid" "$(segment_for 320 240)" ||
    fail "shared: segments of $(segments "$app_pid" | tr '\n' ' ')bytes, one of $(segment_for 320 240) expected"
xdotool windowsize "$target" 400 300
wait_for 300 has_segment "$app_pid" "$(segment_for 400 300)" ||
    fail "shared: after the resize segments of $(segments "$app_pid" | tr '\n' ' ')bytes, one of $(segment_for 400 300) expected"
shows_moving_water "$target" resized
end_saver "$app_pid" 50 shared
app_pid=""
[ ! -s "$work/shared.log" ] || fail "shared: said $(cat "$work/shared.log")"
echo "shared: drawn through a segment of the window's size, and a new one after the resize"

# NAME|DISPLAY|COMMAND before the saver: the ways without shared memory.
cases="no_extension|$plain_display|env"
if [ -n "$apart" ]; then
    cases="$cases
not_attached|$DISPLAY|$apart"
else
    echo "not_attached: left out, as this machine gives the saver no IPC namespace of its own (unshare --ipc, or with --map-root-user)"
fi
echo "$cases" | while IFS='|' read -r name display before; do
    DISPLAY=$display
    export DISPLAY
    # shellcheck disable=SC2086 # the command is meant to split into words
    QT_QPA_PLATFORM=xcb $before "$saver" --root --count 300 >"$work/$name.log" 2>&1 &
    app_pid=$!
    shows_moving_water root "$name"
    [ -z "$(segments "$app_pid")" ] || fail "$name: holds shared segments of $(segments "$app_pid" | tr '\n' ' ')bytes"
    end_saver "$app_pid" 50 "$name"
    [ ! -s "$work/$name.log" ] || fail "$name: said $(cat "$work/$name.log")"
    echo "$name: drawn with the pixels in the requests"
done
echo "saver_shared_memory: every way as expected"
