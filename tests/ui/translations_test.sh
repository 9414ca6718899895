#!/bin/sh
# Every text the window's sources put through tr() has its English
# translation in the .ts file: lupdate gathers the texts afresh into a copy,
# and lrelease must then find no entry unfinished.
#
#   translations_test.sh LUPDATE LRELEASE SOURCES TS
set -eu
lupdate=$1
lrelease=$2
sources=$3
ts=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/copy.ts"
"$lupdate" -no-obsolete -locations none "$sources" -ts "$work/copy.ts" >"$work/lupdate.log" 2>&1 ||
    { cat "$work/lupdate.log" >&2; exit 1; }
"$lrelease" "$work/copy.ts" -qm "$work/copy.qm" >"$work/lrelease.log" 2>&1 || { cat "$work/lrelease.log" >&2; exit 1; }
cat "$work/lupdate.log" "$work/lrelease.log"
grep -q 'Generated [1-9][0-9]* translation(s) ([0-9]* finished and 0 unfinished)' "$work/lrelease.log" ||
    { echo "translations: FAIL: texts without an English translation in $ts (cmake --build build --target update-translations)" >&2; exit 1; }
! grep -q 'Ignored [1-9]' "$work/lrelease.log" ||
    { echo "translations: FAIL: untranslated entries ignored" >&2; exit 1; }
