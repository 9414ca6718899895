#!/bin/sh
# Builds Rivuly and runs every check:
#   1. the whole test suite on the plain build in build/, the real-window
#      tests included;
#   2. the whole suite again with AddressSanitizer and UBSan (build-asan/);
#   3. the tests without Qt with ThreadSanitizer (build-tsan/).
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
