#!/bin/sh
# Builds Rivuly and runs every check:
#   1. the whole test suite on the plain build in build/, the real-window
#      tests included;
#   2. the suite again with AddressSanitizer and UBSan (build-asan/), all
#      but the package checks, which run none of its code;
#   3. the tests without a window, and without Qt Test, with
#      ThreadSanitizer (build-tsan/);
#   4. each fuzz target for a minute (build-fuzz/);
#   5. a minute of random input in the real window (tools/soak.sh).
#
# The sanitizer and fuzz builds run in the background from the start, at a
# lower priority, so they take up the cores the plain build and the suite
# leave idle; they share one pool of as many compile jobs as there are cores
# (one make jobserver), at one priority: each has a compile of the kernel
# that takes minutes, and the longest of them is the fuzz build's. Each
# builds only what its stage runs. The fuzzing and then the soak, which
# take a fixed time, run beside the ThreadSanitizer stage. Each
# stage prints its time as it ends. The first failure stops the run with a
# non-zero status, and whatever runs in the background with it.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
began=$(date +%s)
last=$began
groups=
plan=

# Everything started in the background runs in a process group of its own
# (setsid), so that ending the group ends make, every compiler under it, or
# the soak's X session and program: nothing is left behind.
stop_all() {
    for group in $groups; do kill -TERM "-$group" 2>/dev/null || true; done
    for group in $groups; do wait "$group" 2>/dev/null || true; done
    groups=
    [ -z "$plan" ] || rm -f "$plan"
}
trap stop_all EXIT
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# Prints the time of the stage that has just passed, and of the run so far.
passed() {
    now=$(date +%s)
    echo "== $1 passed in $(minutes $((now - last))) ($(minutes $((now - began))) in all)"
    last=$now
}

alive() {
    state=$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null) || return 1
    [ "$state" != Z ]
}

# The background builds mark each preset's folder when its build ends:
# test-build.done, or test-build.failed beside the build's log.
await_build() {
    while [ ! -e "build-$1/test-build.done" ]; do
        if [ -e "build-$1/test-build.failed" ] || ! alive "$builder"; then
            [ -e "build-$1/test-build.done" ] && break
            tail -n 60 "build-$1/test-build.log" >&2 || true
            echo "the $1 build failed; its log is build-$1/test-build.log" >&2
            exit 1
        fi
        sleep 1
    done
}

# beside NAME COMMAND...: starts the stage NAME in the background, its
# output in build/NAME.log and its end time in build/NAME.ended; collect
# NAME waits for it, shows its output and its own time, and stops the run if
# it failed.
beside() {
    beside_name=$1
    shift
    rm -f "build/$beside_name.ended"
    setsid sh -c 'status=0; "$@" || status=$?; date +%s >"build/$0.ended"; exit $status' \
        "$beside_name" "$@" </dev/null >"build/$beside_name.log" 2>&1 &
    groups="$groups $!"
    eval "pid_$beside_name=$! began_$beside_name=$(date +%s)"
}
collect() {
    eval "collect_pid=\$pid_$1 collect_began=\$began_$1"
    collect_status=0
    wait "$collect_pid" || collect_status=$?
    cat "build/$1.log"
    [ "$collect_status" -eq 0 ] || { echo "== $1 failed" >&2; exit "$collect_status"; }
    ended=$(cat "build/$1.ended")
    echo "== $1 passed in $(minutes $((ended - collect_began))), beside the stages above ($(minutes $(($(date +%s) - began))) in all)"
}

tools/setup.sh test
for preset in asan tsan fuzz; do
    mkdir -p "build-$preset"
    rm -f "build-$preset/test-build.done" "build-$preset/test-build.failed"
done
plan=$(mktemp)
cat >"$plan" <<'EOF'
all: asan tsan fuzz
asan tsan fuzz:
	@{ cmake --preset $@ && $(MAKE) -C build-$@ $(TARGETS_$@); } >build-$@/test-build.log 2>&1 || { touch build-$@/test-build.failed; exit 1; }
	@touch build-$@/test-build.done
TARGETS_tsan = tsan_stage
TARGETS_fuzz = numbers_fuzz session_fuzz
EOF
# setsid gives the builds a scheduling group of their own (the kernel's
# autogroup, where there is one), which would share the cores equally with
# the stages in front; the group's own nice value puts it behind them.
setsid sh -c 'echo 10 >/proc/self/autogroup 2>/dev/null; exec nice -n 10 make -s -k -j "$0" -f "$1"' \
    "$jobs" "$plan" </dev/null >/dev/null 2>&1 &
builder=$!
groups=$builder

tools/build.sh test
passed "build"
ctest --preset default -j "$jobs"
passed "suite"

await_build asan
ctest --preset asan -j "$jobs"
passed "asan"

# Each fuzz target for a minute, from the corpus in tests/fuzz/ (clang's
# libFuzzer with ASan and UBSan, build-fuzz/), on two cores.
await_build fuzz
beside fuzz sh -c '
    status=0
    ctest --preset fuzz -j 2 >build-fuzz/fuzz.log 2>&1 || status=$?
    grep -E "stat::(number_of_executed_units|new_units_added)|Test +#" build-fuzz/fuzz.log || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 build-fuzz/fuzz.log
        echo "fuzzing found a fault: its input is in build-fuzz/tests/fuzz/*/crash-*"
    fi
    exit "$status"'

# A minute of random input in the real window, from a fixed seed so that a
# run repeats the last one's input (tools/soak.sh by hand draws a new seed).
# It starts once the fuzzing has ended, beside the rest of the
# ThreadSanitizer stage, which has no real window of its own: beside the
# AddressSanitizer suite's real-window tests, the window's ticks and theirs
# would starve each other of time.
beside soak sh -c 'while [ ! -e build/fuzz.ended ]; do sleep 1; done; exec tools/soak.sh 60 build/rivuly 3'

await_build tsan
ctest --preset tsan -j "$jobs"
passed "tsan"

collect fuzz
collect soak
