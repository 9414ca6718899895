#!/bin/sh
# Makes the Debian package with cpack, installs it with dpkg into a scratch
# root of its own (dpkg --root, with a fresh package database there), checks
# what it installed and that the host's apt could install it, then removes
# it and checks that nothing is left.
#
#   deb_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2

. "$(dirname "$0")/package_script.sh"
package_script deb

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb="$work/out/rivuly_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb; made: $(ls "$work/out")"

# --- The control fields; the dependencies come from dpkg-shlibdeps.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = rivuly ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    echo "$names" | grep -Fqx "$lib" || fail "Depends lacks $lib: $depends"
done
echo "$depends" | grep -q xscreensaver && fail "Depends names the screensaver daemon: $depends"
[ "$(field Suggests)" = xscreensaver ] || fail "Suggests: $(field Suggests)"
echo "$depends" | grep -q "qt6-base-dev\|libgtest\|libbenchmark" && fail "Depends names a build package: $depends"

# --- Install into the scratch root.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
# The scratch root has none of the libraries, so dpkg is told not to look
# for them there (the host's apt resolves them below); --force-not-root lets
# the same line run as a user.
dpkg_root() { dpkg --root="$root" --log=/dev/null --force-not-root --force-depends "$@"; }
dpkg_root --install "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg --install"; }
dpkg_root --status rivuly | grep -q '^Status: install ok installed$' || fail "not installed: $(dpkg_root --status rivuly)"

expected="/usr/bin/rivuly
/usr/libexec/xscreensaver/rivuly
/usr/share/applications/rivuly.desktop
/usr/share/doc/rivuly/copyright
/usr/share/icons/hicolor/128x128/apps/rivuly.png
/usr/share/icons/hicolor/16x16/apps/rivuly.png
/usr/share/icons/hicolor/32x32/apps/rivuly.png
/usr/share/icons/hicolor/48x48/apps/rivuly.png
/usr/share/icons/hicolor/64x64/apps/rivuly.png
/usr/share/icons/hicolor/scalable/apps/rivuly.svg
/usr/share/man/man6/rivuly-saver.6.gz
/usr/share/man/man6/rivuly.6.gz
/usr/share/metainfo/rivuly.metainfo.xml
/usr/share/xscreensaver/config/rivuly.xml"
files=$(cd "$root" && find . -type f ! -path './var/*' | sed 's|^\.||' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "installed files differ:
$(printf '%s\n' "$expected" >"$work/expected"; printf '%s\n' "$files" | diff "$work/expected" - || true)"
listed=$(dpkg_root --listfiles rivuly | while read -r f; do [ -f "$root$f" ] && echo "$f"; done | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "dpkg --listfiles does not list what was installed"

[ -x "$root/usr/bin/rivuly" ] || fail "/usr/bin/rivuly is not executable"
head -c 4 "$root/usr/bin/rivuly" | grep -q 'ELF' || fail "/usr/bin/rivuly is no ELF program"
# Stripped: no debugging sections left.
LC_ALL=C readelf -S "$root/usr/bin/rivuly" 2>/dev/null | grep -q '\.debug_' && fail "/usr/bin/rivuly is not stripped"
missing=$(ldd "$root/usr/bin/rivuly" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries missing: $missing"
grep -q "MIT License" "$root/usr/share/doc/rivuly/copyright" || fail "copyright is not the licence"
for page in rivuly rivuly-saver; do
    gzip -t "$root/usr/share/man/man6/$page.6.gz" || fail "the man page $page.6 is no gzip file"
done
# The screensaver, where the daemon looks for it, stripped like the window.
saver="$root/usr/libexec/xscreensaver/rivuly"
[ -x "$saver" ] || fail "/usr/libexec/xscreensaver/rivuly is not executable"
LC_ALL=C readelf -S "$saver" 2>/dev/null | grep -q '\.debug_' && fail "the screensaver is not stripped"
missing=$(ldd "$saver" | grep 'not found' || true)
[ -z "$missing" ] || fail "the screensaver's libraries missing: $missing"
grep -q '<command arg="--root"/>' "$root/usr/share/xscreensaver/config/rivuly.xml" ||
    fail "the screensaver's settings do not run it with --root"
cmp -s "$root/usr/share/metainfo/rivuly.metainfo.xml" "$build/assets/rivuly.metainfo.xml" ||
    fail "the installed metainfo is not the one built"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/rivuly.metainfo.xml" ||
    fail "the metainfo names another release than $version"
desktop-file-validate "$root/usr/share/applications/rivuly.desktop" || fail "installed desktop entry"
find "$root/usr" -type f -perm /022 | grep . && fail "files writable by group or others"

# --- The host's apt finds every dependency (a simulation: nothing changes).
apt-get --simulate --no-install-recommends install "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get cannot install the package"; }

# --- Purge: nothing of it is left.
dpkg_root --purge rivuly >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge"; }
dpkg_root --status rivuly 2>/dev/null | grep -q '^Status: install ok installed$' && fail "still installed after purge"
left=$(cd "$root" && find . ! -path './var*' ! -path . | sed 's|^\.||')
[ -z "$left" ] || fail "left after purge: $left"

echo "deb: $(basename "$deb") installs its $(echo "$expected" | wc -l) files into a scratch root and purges cleanly"
