#!/bin/sh
# The build switches a packager uses: configured with BUILD_TESTING off, the
# project looks for none of GoogleTest, Qt Test and Google Benchmark and has
# no tests; a missing Google Benchmark skips bench/ with a message and fails
# nothing. Each case configures a scratch build folder.
#
#   switches_test.sh SOURCE_DIR
set -eu
source_dir=$1

. "$(dirname "$0")/package_script.sh"
package_script switches

# configure NAME ARGS...: configures $work/NAME, its output in $work/NAME.log.
configure() {
    name=$1
    shift
    cmake -S "$source_dir" -B "$work/$name" "$@" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; fail "$name: configure failed"; }
}

# Testing off, with the test libraries out of reach: nothing asks for them.
configure no_tests -DBUILD_TESTING=OFF -DRIVULY_BENCH=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
ctest --test-dir "$work/no_tests" -N | grep -q '^Total Tests: 0$' || fail "no_tests: tests were made"
targets=$(cmake --build "$work/no_tests" --target help)
echo "$targets" | grep -q '\.\.\. rivuly$' || fail "no_tests: no rivuly target"
echo "$targets" | grep -E '_(test|bench|probe)$' && fail "no_tests: test or benchmark targets were made"
# CMake lists the switches it was given and never used: the finders of the
# test libraries were never called.
for package in GTest Qt6Test benchmark; do
    grep -A8 'Manually-specified variables were not used' "$work/no_tests.log" |
        grep -q "CMAKE_DISABLE_FIND_PACKAGE_$package" || fail "no_tests: $package was looked for"
done

# The same with the finders in reach proves the switch above meant something.
configure with_tests -DBUILD_TESTING=ON -DRIVULY_BENCH=OFF
ctest --test-dir "$work/with_tests" -N | grep -Eq '^Total Tests: [1-9]' || fail "with_tests: no tests"

# Benchmarks asked for, Google Benchmark missing: skipped, with a message.
configure no_benchmark -DBUILD_TESTING=OFF -DRIVULY_BENCH=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
grep -q 'Google Benchmark not found.*bench/ is skipped' "$work/no_benchmark.log" || fail "no_benchmark: no message"
cmake --build "$work/no_benchmark" --target help | grep -q '_bench$' && fail "no_benchmark: benchmark targets made"

echo "switches: BUILD_TESTING off needs no test library; a missing Google Benchmark skips bench/"
