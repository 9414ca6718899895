#!/bin/sh
# Runs a command in an empty environment, as on a freshly installed machine:
# PATH and HOME only, no locale, no display. The sanitizers' settings of an
# instrumented build are the one thing kept.
#
#   minimal_env.sh COMMAND [ARG...]
set -eu
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS; do
    eval "value=\${$name-}"
    [ -z "$value" ] || set -- "$name=$value" "$@"
done
exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"
