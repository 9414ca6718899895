#!/bin/sh
# Runs Rivuly's real window under strace for a few seconds of use (every
# control, both fields, a drag, a close) and checks that it keeps to its
# window: no file opened for writing, made, removed or renamed, no program
# started or tried, and no socket but AF_UNIX ones (the X server's). There
# is no session bus, and a stand-in dbus-launch comes first on PATH, where
# libdbus would find it if it went to start a bus.
#
#   isolation.sh RIVULY
set -eu

rivuly=$1

. "$(dirname "$0")/../../tools/x_session.sh"
x_script isolation strace

open_x_session isolation

mkdir "$work/bin"
printf '#!/bin/sh\ntouch "%s/dbus-launch-ran"\n' "$work" >"$work/bin/dbus-launch"
chmod +x "$work/bin/dbus-launch"
PATH="$work/bin:$PATH"
unset DBUS_SESSION_BUS_ADDRESS

# Every call that opens, makes, removes or renames a file, and every socket.
calls=open,openat,openat2,creat,truncate,mkdir,mkdirat,rmdir,unlink,unlinkat,rename,renameat,renameat2
calls=$calls,link,linkat,symlink,symlinkat,mknod,mknodat,socket,socketpair,execve
# LeakSanitizer cannot work under ptrace; an instrumented build's other
# checks stay on.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi
start_app "$work/rivuly.log" strace -f -qq -o "$work/trace" -e trace="$calls" "$rivuly"
find_window 60 || fail "no window titled Ривулы appeared"

# A few seconds of use: every toggle on and off, both fields, a rebuild, a
# drag across the water and out of the window.
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.2; }
for place in "$at_B1" "$at_B2" "$at_BB1" "$at_BB2" "$at_BB3" "$at_BB4"; do
    click $place
    click $place
done
click $at_txt
xdotool key ctrl+a BackSpace
xdotool type --delay 5 '0x12 юркунов'
click $at_txt2
xdotool key ctrl+a BackSpace
xdotool type --delay 5 '99999999999999999999999999999999999999999999'
xdotool key ctrl+a BackSpace
xdotool type --delay 5 '4'
click $at_Command1
xdotool mousemove --window "$wid" 300 300 mousedown 1
i=0
while [ $i -le 40 ]; do
    xdotool mousemove --window "$wid" $((300 + i * 12)) $((300 + i * 3))
    sleep 0.05
    i=$((i + 1))
done
xdotool mouseup 1
sleep 1

# Closed as a user would: Alt+F4, through the window manager.
close_by_alt_f4 || fail "the program did not end after Alt+F4"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""

[ -s "$work/trace" ] || fail "strace wrote nothing"
opened=$(grep -cE 'open(at2?)?\(' "$work/trace" || true)
[ "$opened" -gt 0 ] || fail "strace saw no file opened at all: the trace is not of the program"

# Opened for writing, or made, removed or renamed.
written=$(grep -E 'open(at2?)?\(.*O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)' "$work/trace" | grep -v '= -1 ' || true)
made=$(grep -E '^[0-9]+ +(creat|truncate|mkdir|mkdirat|rmdir|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|mknod|mknodat)\(' "$work/trace" | grep -v '= -1 ' || true)
# Sockets of any family but AF_UNIX (failed attempts count too).
sockets=$(grep -E '^[0-9]+ +socket(pair)?\(' "$work/trace" | grep -vE 'socket(pair)?\(AF_UNIX' || true)
unix=$(grep -cE '^[0-9]+ +socket\(AF_UNIX' "$work/trace" || true)
# No other program started, nor tried: the one exec is of Rivuly itself.
started=$(grep -E '^[0-9]+ +execve\(' "$work/trace" | tail -n +2 || true)

[ -z "$written" ] || fail "files opened for writing:
$written"
[ -z "$made" ] || fail "files made, removed or renamed:
$made"
[ -z "$sockets" ] || fail "sockets other than AF_UNIX:
$sockets"
[ -z "$started" ] || fail "programs started or tried:
$started"
[ ! -e "$work/dbus-launch-ran" ] || fail "the stand-in dbus-launch ran"
echo "isolation: $opened files opened, all for reading; $unix AF_UNIX sockets and no other"
