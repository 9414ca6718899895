#!/bin/sh
# Builds Rivuly and runs the whole test suite, the real-window test included.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
