#!/bin/sh
# Starts Rivuly where no platform can open its window and checks that it
# says so in one line of its own and ends with status 1: with no display at
# all, with an X display that no server answers, and on Wayland with no
# compositor (or no Wayland plugin). Run in an empty environment
# (tests/minimal_env.sh), so that no display of the caller's is inherited.
#
#   no_display.sh RIVULY
set -eu

rivuly=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/rivuly-no_display.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

fail() {
    echo "no_display: FAIL: $*" >&2
    cat "$work/err" "$work/out" >&2
    exit 1
}

# case_of NAME VARIABLE=VALUE...: Rivuly run with those variables.
case_of() {
    name=$1
    shift
    status=0
    env "$@" "$rivuly" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^rivuly: cannot open the window: .*xvfb-run rivuly$' "$work/err" ||
        fail "$name: not the one line expected on standard error"
    [ ! -s "$work/out" ] || fail "$name: printed on standard output"
    echo "no_display: $name: $(cat "$work/err")"
}

case_of "no platform named, no display" XDG_RUNTIME_DIR="$work/runtime"
case_of "X, no display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
case_of "X, a display no server answers" QT_QPA_PLATFORM=xcb DISPLAY=:999 XDG_RUNTIME_DIR="$work/runtime"
case_of "Wayland, no compositor" QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work/runtime"
