#!/bin/sh
# Redraws the pictures in assets/ with make-assets (built in build-assets/).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-assets -DBUILD_TESTING=OFF -DRIVULY_BENCH=OFF >/dev/null
cmake --build build-assets --target remake-assets -j "$(nproc)"
