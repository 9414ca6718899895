#!/bin/sh
# Builds Rivuly and runs every check:
#   1. the whole test suite on the plain build in build/, the real-window
#      tests included;
#   2. the whole suite again with AddressSanitizer and UBSan (build-asan/);
#   3. the tests without a window, and without Qt Test, with
#      ThreadSanitizer (build-tsan/);
#   4. each fuzz target for a minute (build-fuzz/);
#   5. a minute of random input in the real window (tools/soak.sh).
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
tools/build.sh test
ctest --preset default -j "$jobs"

for preset in asan tsan; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

# Each fuzz target for a minute, from the corpus in tests/fuzz/ (clang's
# libFuzzer with ASan and UBSan, build-fuzz/).
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
status=0
ctest --preset fuzz -j 2 >build-fuzz/fuzz.log 2>&1 || status=$?
grep -E 'stat::(number_of_executed_units|new_units_added)|Test +#' build-fuzz/fuzz.log || true
if [ "$status" -ne 0 ]; then
    tail -n 60 build-fuzz/fuzz.log
    echo "fuzzing found a fault: its input is in build-fuzz/tests/fuzz/*/crash-*" >&2
    exit "$status"
fi

# A minute of random input in the real window, from a fixed seed so that a
# run repeats the last one's input (tools/soak.sh by hand draws a new seed).
echo "== soak"
tools/soak.sh 60 build/rivuly 3
