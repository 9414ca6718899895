#!/bin/sh
# Builds the program alone (no tests, no benchmarks) and opens its window.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh run
exec build/rivuly
