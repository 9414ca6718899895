#!/bin/sh
# Builds Rivuly and runs every check:
#   1. the whole test suite on the plain build in build/, the real-window
#      tests included;
#   2. the whole suite again with AddressSanitizer and UBSan (build-asan/);
#   3. the tests without a window, and without Qt Test, with
#      ThreadSanitizer (build-tsan/);
#   4. each fuzz target for a minute (build-fuzz/);
#   5. a minute of random input in the real window (tools/soak.sh).
#
# The sanitizer and fuzz builds run in the background from the start, at a
# lower priority, so they fill the cores the plain build and the suite leave
# idle; the three share one pool of as many compile jobs as there are cores
# (one make jobserver), so they never hold more than that between them. Each
# stage starts as soon as its build is done and the stage before it has
# passed, and prints its time as it ends. The first failure stops the run
# with a non-zero status, and the background builds with it.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
began=$(date +%s)
last=$began
builder=
plan=

stop_builds() {
    if [ -n "$builder" ]; then
        # The builds run in a process group of their own (setsid): this ends
        # make and every compiler under it, and nothing is left behind.
        kill -TERM "-$builder" 2>/dev/null || true
        wait "$builder" 2>/dev/null || true
        builder=
    fi
    [ -z "$plan" ] || rm -f "$plan"
}
trap stop_builds EXIT
trap 'stop_builds; exit 130' INT
trap 'stop_builds; exit 143' TERM

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# Prints the time of the stage that has just passed, and of the run so far.
passed() {
    now=$(date +%s)
    echo "== $1 passed in $(minutes $((now - last))) ($(minutes $((now - began))) in all)"
    last=$now
}

builder_alive() {
    state=$(cut -d ' ' -f 3 "/proc/$builder/stat" 2>/dev/null) || return 1
    [ "$state" != Z ]
}

# The background builds mark each preset's folder when its build ends:
# test-build.done, or test-build.failed beside the build's log.
await_build() {
    while [ ! -e "build-$1/test-build.done" ]; do
        if [ -e "build-$1/test-build.failed" ] || ! builder_alive; then
            [ -e "build-$1/test-build.done" ] && break
            tail -n 60 "build-$1/test-build.log" >&2 || true
            echo "the $1 build failed; its log is build-$1/test-build.log" >&2
            exit 1
        fi
        sleep 1
    done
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
TARGETS_fuzz = numbers_fuzz session_fuzz
EOF
setsid nice -n 10 make -s -k -j "$jobs" -f "$plan" </dev/null >/dev/null 2>&1 &
builder=$!

tools/build.sh test
passed "build"
ctest --preset default -j "$jobs"
passed "suite"

for preset in asan tsan; do
    await_build "$preset"
    ctest --preset "$preset" -j "$jobs"
    passed "$preset"
done

# Each fuzz target for a minute, from the corpus in tests/fuzz/ (clang's
# libFuzzer with ASan and UBSan, build-fuzz/).
await_build fuzz
status=0
ctest --preset fuzz -j 2 >build-fuzz/fuzz.log 2>&1 || status=$?
grep -E 'stat::(number_of_executed_units|new_units_added)|Test +#' build-fuzz/fuzz.log || true
if [ "$status" -ne 0 ]; then
    tail -n 60 build-fuzz/fuzz.log
    echo "fuzzing found a fault: its input is in build-fuzz/tests/fuzz/*/crash-*" >&2
    exit "$status"
fi
passed "fuzz"

# A minute of random input in the real window, from a fixed seed so that a
# run repeats the last one's input (tools/soak.sh by hand draws a new seed).
tools/soak.sh 60 build/rivuly 3
passed "soak"
