# A private X session for running Rivuly's real window: Xvfb on a free display
# and openbox for the window frame and Alt+F4. Sourced by the real-window
# tests and the tools that run the window. A script opens the session with
# open_x_session NAME, starts the program with start_app and finds its
# window with find_window, asks app_alive whether it still runs, and closes
# it with close_by_alt_f4; everything is stopped when the script exits. The
# controls' places in the window are below, under the window's own names.

# Where the controls are, in window pixels, as ui/form1.cpp places them:
# points to click or hover (at_*), and rectangles X Y W H to measure on a
# screenshot (area_*).
at_Command1="670 30"     # "Заново"
at_txt="670 90"          # the count field
at_txt_right="700 90"    # the count field, nearer its right end
at_txt2="670 130"        # the jitter field
at_txt2_right="700 130"
at_B1="670 170"          # pin the first swimmer
at_B2="670 218"          # "3D"
at_BB1="670 259"         # the walls: top, right, bottom, left
at_BB2="702 277"
at_BB3="670 295"
at_BB4="638 277"
off_window="1270 1010"   # a corner of the screen, clear of the window
area_PIC="2 2 621 621"   # the water inside the picture surface's border
area_txt="628 80 85 21"
area_txt2="628 120 85 21"
area_txt_face="630 84 38 14"  # the left half of a field's face: clear of its text and tooltips
area_txt2_face="630 124 38 14"
area_BB="628 252 85 51"  # the ring of wall toggles

# x_script NAME [TOOL...]: the opening of every script that sources this
# file. Gives it fail(), which says "NAME: FAIL: ..." and exits 1, and checks
# that the session's own tools and the script's TOOLs are installed.
x_script() {
    x_script_name=$1
    shift
    for tool in Xvfb openbox xdotool "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "needs $tool (Debian package $(package_of "$tool"))"
    done
}
fail() {
    echo "$x_script_name: FAIL: $*" >&2
    exit 1
}
package_of() {
    case $1 in
    Xvfb) echo xvfb ;;
    import | compare) echo imagemagick ;;
    xwininfo | xprop) echo x11-utils ;;
    *) echo "$1" ;;
    esac
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
# (Its counter has a name of its own: callers keep counters too.)
wait_for() {
    wait_for_left=$1
    shift
    while ! "$@" >/dev/null 2>&1; do
        wait_for_left=$((wait_for_left - 1))
        [ "$wait_for_left" -gt 0 ] || return 1
        sleep 0.1
    done
}

# start_x_session WORK: starts the session with its logs and settings in the
# folder WORK and exports its DISPLAY; returns 1, saying why, if it cannot.
# When several sessions start at once (the real-window tests run side by
# side), a new server now and then hands out a display that no client can
# open; such a session is stopped and made afresh, up to three times.
start_x_session() {
    for start_x_attempt in 1 2 3; do
        start_x_session_once "$1" && return 0
        stop_x_session
        echo "X session: attempt $start_x_attempt failed" >&2
    done
    return 1
}

# stop_x_session: stops the window manager and the server of the session.
stop_x_session() {
    for pid in ${wm_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
    for pid in ${wm_pid:-} ${xvfb_pid:-}; do wait "$pid" 2>/dev/null || true; done
    wm_pid="" xvfb_pid=""
}

start_x_session_once() {
    : >"$1/display"
    # The X server picks a free display number and writes it to descriptor 3.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>>"$1/xvfb.log" &
    xvfb_pid=$!
    wait_for 100 test -s "$1/display" || { echo "Xvfb did not start" >&2; return 1; }
    DISPLAY=:$(cat "$1/display")
    export DISPLAY

    # The tools below match and print the window's Cyrillic title, which
    # needs a UTF-8 locale whatever the caller has (none, under env -i).
    # C.UTF-8 comes with every Debian libc.
    export LC_ALL=C.UTF-8

    # Nothing of the user's own desktop settings.
    export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"

    wait_for 100 xprop -root || { echo "Xvfb on $DISPLAY does not answer" >&2; return 1; }
    # openbox claims the screen (and sets _NET_SUPPORTING_WM_CHECK) before it
    # loads its theme, which with no font cache means reading every font on
    # the machine: seconds when several sessions start at once on a busy
    # machine. A window mapped in that time is never managed and stays
    # unmapped. The command given to --startup runs once openbox manages
    # windows, so the session is ready when the file it writes is there.
    rm -f "$1/wm-ready"
    openbox --sm-disable --startup "touch \"$1/wm-ready\"" >>"$1/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for 600 test -e "$1/wm-ready" || { echo "openbox did not start" >&2; return 1; }
}

# open_x_session NAME: the opening every script shares. Makes the work
# folder $work, starts the session in it, and at exit stops the program
# (whose pid is in $app_pid), the window manager and the server; the folder
# is kept, and said so, only when the script failed.
open_x_session() {
    x_test_name=$1
    work=$(mktemp -d "${TMPDIR:-/tmp}/rivuly-$1.XXXXXX")
    app_pid=""
    trap close_x_session EXIT
    trap 'exit 1' INT TERM HUP
    start_x_session "$work" || fail "no X session"
}

close_x_session() {
    x_test_status=$?
    [ -z "${app_pid:-}" ] || { kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; }
    stop_x_session
    if [ "$x_test_status" -ne 0 ]; then
        echo "$x_test_name: screenshots and logs kept in $work" >&2
    else
        rm -rf "$work"
    fi
    exit "$x_test_status"
}

# start_app LOG COMMAND [ARG...]: starts COMMAND (the program, or a tool that
# runs it) on Qt's X11 platform in the background, its output in LOG, and
# keeps its pid in $app_pid.
start_app() {
    start_app_log=$1
    shift
    QT_QPA_PLATFORM=xcb "$@" >"$start_app_log" 2>&1 &
    app_pid=$!
}

# find_window [SECONDS [PID]]: waits up to SECONDS (default 30) for a window
# titled Ривулы to show, of process PID if given, and keeps its id in $wid;
# returns 1 if none shows. It asks again every tenth of a second rather than
# leaving xdotool to wait: xdotool gives up at the first window that goes
# while it walks the tree (BadWindow), as the windows of a program that has
# just ended do.
find_window() {
    wid=""
    wait_for $((${1:-30} * 10)) find_window_once "${2:-}"
}
find_window_once() {
    if [ -n "$1" ]; then
        wid=$(xdotool search --all --onlyvisible --pid "$1" --name '^Ривулы$' 2>/dev/null | head -n 1) || true
    else
        wid=$(xdotool search --onlyvisible --name '^Ривулы$' 2>/dev/null | head -n 1) || true
    fi
    [ -n "$wid" ]
}

# app_alive [PID]: the process PID (by default the program, whose pid is in
# $app_pid) still runs; one that has ended but is not yet waited for (a
# zombie) does not. app_ended [PID]: the reverse.
app_alive() {
    app_state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/${1:-${app_pid:-none}}/status" 2>/dev/null) || return 1
    case $app_state in
    "" | Z*) return 1 ;;
    esac
}
app_ended() { ! app_alive "$@"; }

# close_by_alt_f4: closes the window $wid as a user would, with Alt+F4
# through the window manager, and waits up to five seconds a try for the
# program to end; returns 1 if it still runs after three tries. The window
# manager now and then misses an Alt+F4 typed at machine speed, so the keys
# go in with pauses, and again while the program runs.
close_by_alt_f4() {
    alt_f4_tries=0
    while app_alive; do
        [ "$alt_f4_tries" -lt 3 ] || return 1
        xdotool windowactivate --sync "$wid" 2>/dev/null || true
        xdotool keydown alt
        sleep 0.2
        xdotool key F4
        sleep 0.2
        xdotool keyup alt
        alt_f4_tries=$((alt_f4_tries + 1))
        wait_for 50 app_ended || true
    done
}

# open_window RIVULY [ARG...]: starts the program, its output in
# $work/rivuly.log, and finds its window, or fails the script.
open_window() {
    start_app "$work/rivuly.log" "$@"
    find_window || fail "no window titled Ривулы appeared"
}
