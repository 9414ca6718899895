#!/bin/sh
# Starts the screensaver where it has no display to draw on and checks that
# it says so in one line and ends with status 1, never with Qt's abort: its
# own window with no display at all, with an X display that no server
# answers, and on Wayland with no compositor (or no Wayland plugin); the
# root window with no display. Run in an empty environment
# (tests/minimal_env.sh), so that no display of the caller's is inherited.
#
#   no_display.sh SAVER
set -eu

saver=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/rivuly-saver-no_display.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

fail() {
    echo "saver_no_display: FAIL: $*" >&2
    cat "$work/err" "$work/out" >&2
    exit 1
}

# NAME|ARGUMENTS|VARIABLES|LINE: the saver run with those arguments and
# variables must end with status 1 and say LINE (an extended regular
# expression for the whole line) on standard error, and nothing more.
cases="own window, no display|--count 50||rivuly-saver: cannot open a window: no display answers on Qt's \"xcb\" platform
own window on X, no display|--count 50|QT_QPA_PLATFORM=xcb|rivuly-saver: cannot open a window: no display answers on Qt's \"xcb\" platform
own window, a display no server answers|--count 50|DISPLAY=:999|rivuly-saver: cannot open a window: no display answers on Qt's \"xcb\" platform
own window on Wayland, no compositor|--count 50|QT_QPA_PLATFORM=wayland|rivuly-saver: cannot open a window: (no display answers on Qt's \"wayland\" platform|Qt has no \"wayland\" platform here)
the root window, no display|--root||rivuly-saver: cannot open the X display \"\""

echo "$cases" | while IFS='|' read -r name arguments variables line; do
    status=0
    # shellcheck disable=SC2086 # the arguments and variables are meant to split into words
    env XDG_RUNTIME_DIR="$work/runtime" $variables "$saver" $arguments >"$work/out" 2>"$work/err" </dev/null ||
        status=$?
    [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -Eqx "$line" "$work/err" ||
        fail "$name: not the one line expected on standard error"
    [ ! -s "$work/out" ] || fail "$name: printed on standard output"
    echo "saver_no_display: $name: $(cat "$work/err")"
done
