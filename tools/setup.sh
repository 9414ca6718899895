#!/bin/sh
# Installs the Debian packages that Rivuly needs, and only those that are
# missing, so it is safe to run again.
#
#   tools/setup.sh run    what building and running the program needs
#   tools/setup.sh test   that, and what the tests and benchmarks need (default)
#
# A package the program needs to build or run goes into run_packages; one
# that only the tests, the benchmarks or the developer tools need, into
# test_packages.
set -eu

# Building and running: compiler, CMake, Qt Widgets with its X11 plugin and
# translation tools, Highway and oneTBB for the tick's pairwise pass and
# the frame, XCB's headers for the window's X events, XCB's MIT-SHM for the
# screensaver's puts from shared memory, and a sans-serif face with
# Cyrillic letters.
run_packages="build-essential cmake qt6-base-dev qt6-qpa-plugins qt6-l10n-tools
  libhwy-dev libtbb-dev libxcb1-dev libxcb-shm0-dev fonts-dejavu-core"

# The tests and benchmarks, on top of those: GoogleTest, Google Benchmark,
# the ru_RU locale sources, the real-window test's X server and tools (with
# XCB's XTEST, by which window-latency clicks as the server's own input), the
# checkers of the desktop metadata and the Debian package, strace for the
# isolation test, gdb for the exit test (which stops the program as main
# returns and lists its threads), clang with its sanitizer runtimes for the
# fuzzers, and the screensaver daemon that the screensaver's test runs it
# under.
test_packages="libgtest-dev libbenchmark-dev locales
  xvfb openbox xdotool imagemagick x11-utils libxcb-xtest0-dev xscreensaver
  appstream desktop-file-utils dpkg-dev file groff-base
  strace gdb clang libclang-rt-14-dev"

case "${1:-test}" in
run) packages=$run_packages ;;
test) packages="$run_packages $test_packages" ;;
*) echo "usage: tools/setup.sh [run|test]" >&2; exit 2 ;;
esac

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update
# shellcheck disable=SC2086 # the list is meant to split into words
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
