#!/bin/sh
# Types bad texts into Rivuly's two fields in its real window, key by key as a
# user would, one case a row. Each case must end with the window answering
# (the field shows the verdict within a time limit), the field pink exactly
# when its text is refused, and the swarm still moving on the water. The
# long texts are LONG characters (10,000; fewer under a sanitizer, where the
# window takes each key in several times as slowly, and where the verdicts
# and quotes are the same as long as a number of LONG digits overflows a
# double).
#
#   bad_input.sh RIVULY PROBE [LONG]
set -eu

rivuly=$1
probe=$2
long=${3:-10000}

. "$(dirname "$0")/../../tools/x_session.sh"
x_script bad_input import

open_x_session bad_input

open_window "$rivuly"

shots=0

shot() {
    shots=$((shots + 1))
    shot_file="$work/shot$shots.png"
    import -window "$wid" "$shot_file" || fail "screenshot $shots"
}
pink() { # FACE: pink pixels on a field's face, in a new shot
    shot
    "$probe" colour "$shot_file" $1 255 200 200
}

# verdict FACE refused|accepted WHAT: waits up to 120 s for the field to
# show the verdict. A field is pink when refused and not at all when
# accepted. (A text of 10,000 characters typed key by key takes the field
# some seconds to take in.)
verdict() {
    tries=0
    while :; do
        app_alive || fail "$3: the program ended"
        pixels=$(pink "$1")
        case $2 in
            refused) [ "$pixels" -gt 20 ] && return 0 ;;
            accepted) [ "$pixels" -eq 0 ] && return 0 ;;
        esac
        tries=$((tries + 1))
        [ $tries -lt 600 ] || fail "$3: not $2 after 120 s ($pixels pink pixels)"
        sleep 0.2
    done
}

# type_into FIELD TEXT [POINTER]: replaces the field's text, typing it key
# by key, with the pointer moved to POINTER first. (Under a flood of keys Qt
# may drop a pointer move that comes right before a click, and the click
# with it, so the pointer goes where it clicks before the keys.)
type_into() {
    xdotool mousemove --window "$wid" $1 click 1
    xdotool key ctrl+a BackSpace
    [ -z "${3:-}" ] || xdotool mousemove --window "$wid" $3
    [ -z "$2" ] || xdotool type --delay 0 -- "$2"
}
rebuild() { # TEXT: types TEXT into the count field and clicks "Заново"
    type_into "$at_txt" "$1" "$at_Command1"
    xdotool click 1
}
noise() { # TEXT
    type_into "$at_txt2" "$1"
}

# running WHAT: two shots of the water 0.3 s apart differ, within a minute
# (the window may still be taking in a long text).
running() {
    tries=0
    while :; do
        app_alive || fail "$1: the program ended"
        shot
        first=$shot_file
        sleep 0.3
        shot
        moved=$("$probe" changed "$shot_file" "$first" $area_PIC | cut -d' ' -f1)
        [ "$moved" -le 30 ] || return 0
        tries=$((tries + 1))
        [ $tries -lt 100 ] || fail "$1: the swarm does not move ($moved pixels changed in 0.3 s)"
    done
}

long_nines=$(printf "%${long}s" '' | tr ' ' 9)
long_letters=$(printf "%${long}s" '' | tr ' ' x)
forty_digits=1234567890123456789012345678901234567890

# Count texts: each is typed, then "Заново" clicked. Before each, the field
# is put in the other state, so that the verdict shows as a change.
count_case() { # TEXT refused|accepted WHAT
    if [ "$2" = refused ]; then rebuild 100; verdict "$area_txt_face" accepted "$3: setting up"
    else rebuild 0; verdict "$area_txt_face" refused "$3: setting up"; fi
    rebuild "$1"
    verdict "$area_txt_face" "$2" "$3"
    running "$3"
    echo "bad_input: count $3: $2, the swarm runs ($(date +%T))"
}
count_case "" refused 'empty'
count_case abc refused '"abc"'
count_case 0 refused '"0"'
count_case 1 refused '"1"'
count_case -5 refused '"-5"'
count_case 32768 refused '"32768"'
count_case 99999999999999999999 refused '"99999999999999999999"'
count_case 2.5 accepted '"2.5"'
count_case "$long_nines" refused "$long nines"
count_case "$long_letters" refused "$long letters"
count_case 'Ривулы 🐟🐠' refused 'Cyrillic and emoji'
count_case '12 юркунов 🐟' accepted 'a count then Cyrillic and emoji'
rebuild 100
verdict "$area_txt_face" accepted "the count back at 100"

# Noise texts: each takes effect as it is typed, key by key. Before each,
# the field is put in the other state. A long number typed digit by digit
# passes through jitters up to 10^38, which throw every swimmer far beyond
# the water for good; after those cases the jitter is set back and the
# swarm rebuilt before it is watched. The refused text of the set-up is
# typed behind an "x" (read as 0), which is then deleted, so that it throws
# no swimmer.
noise_case() { # TEXT refused|accepted WHAT [far]
    if [ "$2" = refused ]; then
        noise 4
        verdict "$area_txt2_face" accepted "$3: setting up"
    else
        noise "x$forty_digits$forty_digits"
        xdotool key Home Delete
        verdict "$area_txt2_face" refused "$3: setting up"
    fi
    noise "$1"
    verdict "$area_txt2_face" "$2" "$3"
    if [ "${4:-}" = far ]; then
        # The field turns pink within the first few dozen keys of a long
        # text, while the rest may still wait for the window: the jitter
        # shown back at 4 is the sign that it has taken them all in, before
        # any more input comes.
        noise 4
        verdict "$area_txt2_face" accepted "$3: the jitter back at 4"
        rebuild 100
        verdict "$area_txt_face" accepted "$3: rebuilding"
    fi
    running "$3"
    echo "bad_input: noise $3: $2, the swarm runs ($(date +%T))"
    noise 4
    rebuild 100
}
noise_case "" accepted 'empty'
noise_case -4 accepted '"-4"'
noise_case 1000 accepted '"1000"'
noise_case "$forty_digits" accepted 'a 40-digit number' far
noise_case "$(printf '%40s' '' | tr ' ' 9)" refused '40 nines' far
noise_case "$long_nines" refused "$long nines" far

app_alive || fail "the program ended"
echo "bad_input: every case answered, showed its verdict and left the swarm running"
