#!/bin/sh
# The screensaver under Debian's own daemon, xscreensaver, in a virtual X
# server, with a settings file that lists it alone: -activate shows the
# water with the swarm, two screenshots a second apart both show it, with
# tails that moved between them; -deactivate ends the program, and no
# process of it is left. The end is given ten seconds: the program ends once
# the tick under way is done, and a sanitized build's tick on a busy machine
# takes a good part of a second. The daemon launches no screensaver
# for root, so under root the daemon and its screensaver run as nobody.
#
#   daemon.sh SAVER
set -eu

built=$1

. "$(dirname "$0")/../../tools/x_session.sh"
. "$(dirname "$0")/saver_checks.sh"
x_script saver_daemon import convert compare xscreensaver xscreensaver-command

open_x_session saver_daemon

# A copy of the saver where the daemon's user can run it whatever the
# build tree's place (under root's home, closed to others, on a fresh
# machine), under the name the daemon knows it by.
mkdir -p "$work/bin"
cp "$built" "$work/bin/rivuly"
saver="$work/bin/rivuly"

home="$work/daemon-home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown -R 65534:65534 "$home"
    as_daemon() {
        setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$home" XDG_RUNTIME_DIR="$home/runtime" "$@"
    }
else
    as_daemon() { env HOME="$home" XDG_RUNTIME_DIR="$home/runtime" "$@"; }
fi
as_daemon sh -c "cat >'$home/.xscreensaver'" <<EOT
timeout: 1:00:00
cycle: 0
lock: False
splash: False
fade: False
unfade: False
mode: one
selected: 0
programs: $saver --root --count 400 \\n
EOT

# The pids of the saver's processes in this X session (the daemon gives
# them the display with its screen, :N.0).
saver_pids() {
    for pid in $(pgrep -f -- "^$saver( |\$)" || true); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$saver" ] || continue
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -Eqx "DISPLAY=$DISPLAY(\.[0-9]+)?" && echo "$pid"
    done
}
saver_runs() { [ -n "$(saver_pids)" ]; }
no_saver() { [ -z "$(saver_pids)" ]; }

daemon_pid=""
# At the exit the script's status goes on to close_x_session, which ends with it.
stop_all() {
    x_status=$?
    set +e
    [ -z "$daemon_pid" ] || { kill "$daemon_pid" 2>/dev/null || true; wait "$daemon_pid" 2>/dev/null || true; }
    for pid in $(saver_pids); do kill "$pid" 2>/dev/null || true; done
    wait_for 50 no_saver
    (exit "$x_status")
    close_x_session
}
trap stop_all EXIT

as_daemon xscreensaver --no-splash --verbose >"$work/daemon.log" 2>&1 &
daemon_pid=$!
wait_for 300 as_daemon xscreensaver-command -time || fail "the daemon does not answer; $(tail -n 5 "$work/daemon.log")"

as_daemon xscreensaver-command -activate >>"$work/command.log" 2>&1 || fail "xscreensaver-command -activate failed"
wait_for 300 saver_runs || fail "the daemon started no saver; $(tail -n 5 "$work/daemon.log")"
wait_for 300 shows_water root "$work/first.png" || fail "the screen shows no water"
sleep 1
import -window root "$work/second.png" || fail "no second screenshot"
looks_like_water "$work/second.png" || fail "a second later the screen shows no water"
moved=$(compare -metric AE "$work/first.png" "$work/second.png" null: 2>&1 || true)
[ "${moved%% *}" -gt 200 ] 2>/dev/null || fail "the tails did not move in a second: $moved pixels changed"

as_daemon xscreensaver-command -deactivate >>"$work/command.log" 2>&1 || fail "xscreensaver-command -deactivate failed"
wait_for 100 no_saver || fail "ten seconds after -deactivate the saver still runs: $(saver_pids)"
echo "saver_daemon: the daemon showed the swarm, its tails moved, and -deactivate ended it"
