#!/bin/sh
# The first start on a machine with no font cache, three times side by side:
# each session's window manager and program get a fontconfig setup of their
# own whose cache folder is empty, so each reads every font on the machine
# while the others do the same. Each window must show, framed by the window
# manager, as on a machine whose cache is made; whatever the machine itself
# has cached, this is the cold start.
#
#   cold_fonts.sh RIVULY            the three side by side
#   cold_fonts.sh RIVULY one N      one of them
set -eu

rivuly=$1
part=${3:-}

. "$(dirname "$0")/../../tools/x_session.sh"
x_script "cold_fonts${part:+ $part}" xprop

if [ "${2:-}" != one ]; then
    pids=""
    for n in 1 2 3; do
        sh "$0" "$rivuly" one "$n" &
        pids="$pids $!"
    done
    status=0
    for pid in $pids; do wait "$pid" || status=1; done
    exit "$status"
fi

open_x_session "cold_fonts_$part"
# The system's fonts and rules, with an empty cache of this session's own.
mkdir "$work/fontconfig-cache"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <cachedir>$work/fontconfig-cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"
# The session opened above read the machine's cache; this one starts cold.
stop_x_session
start_x_session "$work" || fail "no X session"
open_window "$rivuly"
xprop -id "$wid" _NET_FRAME_EXTENTS | grep -Eq '= [0-9]+, [0-9]+, [1-9][0-9]*, ' ||
    fail "the window has no frame: the window manager does not manage it"
[ -n "$(ls "$work/fontconfig-cache")" ] || fail "no font cache written: the session did not read the fonts itself"
