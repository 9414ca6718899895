#!/bin/sh
# The .ts file is what `cmake --build build --target update-translations`
# would write: lupdate, with that target's options, gathers the texts of the
# sources afresh into a copy, which must come out the same byte for byte.
#
#   translations_current.sh LUPDATE SOURCES TS OPTION...
set -eu
lupdate=$1
sources=$2
ts=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/copy.ts"
"$lupdate" -silent "$@" "$sources" -ts "$work/copy.ts" >"$work/lupdate.log" 2>&1 ||
    { cat "$work/lupdate.log" >&2; exit 1; }
if ! cmp -s "$ts" "$work/copy.ts"; then
    echo "translations: FAIL: $ts is not what update-translations writes (cmake --build build --target update-translations):" >&2
    diff -u "$ts" "$work/copy.ts" >&2 || true
    exit 1
fi
echo "translations: $ts is what update-translations writes"
