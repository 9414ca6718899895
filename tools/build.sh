#!/bin/sh
# Configures and builds Rivuly in build/, after installing what is missing.
#
#   tools/build.sh run    only the program: no tests, no benchmarks
#   tools/build.sh test   everything: the program, the tests and the benchmarks (default)
set -eu
cd "$(dirname "$0")/.."
mode=${1:-test}
case "$mode" in
run)
    tools/setup.sh run
    # A build folder made for the tests keeps its settings; a new one is
    # made without them, so none of the test packages is needed.
    if [ -f build/CMakeCache.txt ]; then
        cmake -S . -B build
    else
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DRIVULY_BENCH=OFF
    fi
    cmake --build build -j "$(nproc)" --target rivuly
    ;;
test)
    tools/setup.sh test
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DRIVULY_BENCH=ON
    cmake --build build -j "$(nproc)"
    ;;
*) echo "usage: tools/build.sh [run|test]" >&2; exit 2 ;;
esac
