#!/bin/sh
# Builds Rivuly with its tests and runs the whole suite, the real-window test
# included.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh test
ctest --test-dir build --output-on-failure -j "$(nproc)"
