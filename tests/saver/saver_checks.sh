# What the screensaver's real-window tests share, sourced after
# tools/x_session.sh: looking at what a window shows, and waiting for the
# saver's end.

# looks_like_water SHOT: the picture's mean colour is the water's, a
# greyish blue (the photograph's mean is about 0.40 0.47 0.54), and not
# the white, black or pale green of a window the saver has not drawn on.
looks_like_water() {
    mean=$(convert "$1" -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:) || return 1
    echo "$mean" | awk '{ exit !($1 > 0.2 && $1 < 0.6 && $3 > $1 + 0.05 && $3 < 0.75) }'
}

# shows_water WINDOW SHOT: a screenshot of WINDOW, taken into SHOT, shows the water.
shows_water() { import -window "$1" "$2" 2>/dev/null && looks_like_water "$2"; }

# end_saver PID TENTHS WHAT: sends SIGTERM and waits up to TENTHS tenths of
# a second for the end, which must have status 0.
end_saver() {
    kill -TERM "$1"
    wait_for "$2" app_ended "$1" || fail "$3: still running $(($2 / 10)) s after SIGTERM"
    end_status=0
    wait "$1" || end_status=$?
    [ "$end_status" -eq 0 ] || fail "$3: ended with status $end_status after SIGTERM"
}
