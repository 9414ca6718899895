#!/bin/sh
# Remakes the pictures in assets/ with make-assets (built in build-assets/).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-assets >/dev/null
cmake --build build-assets --target make-assets -j "$(nproc)"
build-assets/tools/make-assets assets
