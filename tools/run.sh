#!/bin/sh
# Builds Rivuly and opens its window.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
exec build/rivuly
