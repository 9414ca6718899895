#!/bin/sh
# Opens Rivuly's real window with no locale set and with a Russian one, and
# checks its title each time. Run under env -i, with nothing of the caller's
# environment: the X session sets the locale its own tools need.
#
#   locale.sh RIVULY LOCALE_DIR    (LOCALE_DIR holds a generated ru_RU.UTF-8)
set -eu

rivuly=$1
locales=$2

. "$(dirname "$0")/../../tools/x_session.sh"
x_script locale xprop

[ -z "${LANG:-}${LC_ALL:-}" ] || fail "run me under env -i: LANG=${LANG:-} LC_ALL=${LC_ALL:-}"
open_x_session locale

# open NAME ENV...: starts the program with the given environment changes,
# finds its window by the Cyrillic title and reads the titles back.
open() {
    name=$1
    shift
    start_app "$work/$name.log" env "$@" "$rivuly"
    find_window 30 "$app_pid" || fail "$name: no window titled Ривулы appeared"
    # Both titles: the UTF-8 one of current desktops and the ICCCM one that
    # Xlib encodes from the program's locale.
    title=$(xprop -id "$wid" _NET_WM_NAME)
    [ "$title" = '_NET_WM_NAME(UTF8_STRING) = "Ривулы"' ] || fail "$name: title: $title"
    title=$(xprop -id "$wid" WM_NAME)
    case $title in
        'WM_NAME('*') = "Ривулы"') ;;
        *) fail "$name: ICCCM title: $title" ;;
    esac
    app_alive || fail "$name: the program ended"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    echo "locale: $name: the window is titled Ривулы"
}

# With LANG unset (and nothing else) the program runs in the C locale.
charmap=$(env -u LC_ALL locale charmap)
[ "$charmap" = ANSI_X3.4-1968 ] || fail "LANG unset should give the C locale, got $charmap"
open no-locale -u LC_ALL -u LANG

# The Russian locale is real: the C library loads it from LOCALE_DIR.
decimal=$(env -u LC_ALL LANG=ru_RU.UTF-8 LOCPATH="$locales" locale decimal_point charmap | tr '\n' ' ')
[ "$decimal" = ", UTF-8 " ] || fail "ru_RU.UTF-8 does not load from $locales: $decimal"
open ru_RU -u LC_ALL LANG=ru_RU.UTF-8 LOCPATH="$locales"
