#!/bin/sh
# Repeats a new machine's first run of the test command: a minimal Debian 12
# root, this working tree's HEAD cloned into it, and .ci/run there in an empty
# environment, as a new user with nothing installed would start it. Needs
# root (debootstrap, mount, chroot); a developer tool, not part of the test
# command.
#
#   tools/fresh_root.sh [--cpus LIST] [--keep]
#
#   --cpus LIST  runs the whole thing on those cores (taskset -c LIST), so
#                that several runs can go side by side on one machine
#   --keep       leaves the run's overlay in place for a look inside
#
# The pristine root is made once, with debootstrap from the mirror this
# machine's apt already uses, and kept in $RIVULY_FRESH_ROOT (default
# /var/cache/rivuly-fresh-root). Each run lays an overlay over it, so the root
# is never written and every run starts from the same state. The packages
# apt downloads are kept beside it to spare the mirror (each run sees them
# through an overlay of its own, so runs side by side do not share apt's
# lock); what is installed is not. The run's output and the logs of failed tests are kept in
# $RIVULY_FRESH_ROOT/runs/<time>/, outside the overlay; the script exits with
# the run's status.
set -eu

cpus="" keep=""
while [ $# -gt 0 ]; do
    case $1 in
    --cpus) [ $# -ge 2 ] || { echo "fresh_root: --cpus needs a list, e.g. 0,1" >&2; exit 2; }
        cpus=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: tools/fresh_root.sh [--cpus LIST] [--keep]" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh_root: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh_root: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }
if [ -n "$cpus" ]; then
    # Pins this shell, and so everything it starts, the run inside included.
    taskset -pc "$cpus" $$ >/dev/null || { echo "fresh_root: cannot pin to cores $cpus" >&2; exit 1; }
fi

tree=$(cd "$(dirname "$0")/.." && pwd)
head=$(git -C "$tree" rev-parse HEAD)
state=${RIVULY_FRESH_ROOT:-/var/cache/rivuly-fresh-root}
pristine=$state/bookworm
mkdir -p "$state/archives/partial" "$state/runs"

# The first Debian mirror of this machine's apt sources that carries
# bookworm's main, in either of apt's two formats.
host_mirror() {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" && $3 == "bookworm" && / main/ {
            for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit }
        }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # One stanza a paragraph: its URIs when its Suites name bookworm.
        awk 'BEGIN { RS = "" }
            /(^|\n)Suites:([^\n]* )?bookworm( |\n|$)/ && /(^|\n)Components:[^\n]*main/ {
                if (match($0, /(^|\n)URIs: *[^ \n]+/)) {
                    u = substr($0, RSTART, RLENGTH); sub(/^\n?URIs: */, "", u); print u; exit
                }
            }' "$f"
    done
}

# The pristine root, made once; two runs starting at once make it once.
(
    flock 9
    if [ ! -e "$pristine/.complete" ]; then
        mirror=$(host_mirror | head -n 1)
        [ -n "$mirror" ] || { echo "fresh_root: no bookworm mirror in /etc/apt/sources*" >&2; exit 1; }
        echo "fresh_root: making a minimal bookworm root from $mirror in $pristine"
        rm -rf "$pristine"
        debootstrap --variant=minbase bookworm "$pristine" "$mirror" >"$state/debootstrap.log" 2>&1 ||
            { echo "fresh_root: debootstrap failed, see $state/debootstrap.log" >&2; exit 1; }
        # debootstrap leaves the packages it installed in the root's apt cache.
        rm -f "$pristine"/var/cache/apt/archives/*.deb
        touch "$pristine/.complete"
    fi
) 9>"$state/lock"

run=$(mktemp -d "$state/runs/$(date +%Y%m%d-%H%M%S).XXXXXX")
root=$run/root
mkdir -p "$run/upper" "$run/work" "$run/debs" "$run/debs-work" "$root"
echo "fresh_root: run in $run (commit $head${cpus:+, cores $cpus})"

mounted=""
cleanup() {
    status=$?
    # Innermost first.
    for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
    # The packages this run downloaded join the kept ones.
    (flock 9; find "$run/debs" -maxdepth 1 -name '*.deb' -exec cp -n {} "$state/archives/" \;) 9>"$state/lock"
    # Nothing is removed while anything of the run is still mounted: the
    # root holds the machine's own /dev.
    if [ -z "$keep" ] && ! grep -q " $run/" /proc/mounts; then
        rm -rf --one-file-system "$run/upper" "$run/work" "$run/debs" "$run/debs-work" "$root"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mount -t overlay overlay -o "lowerdir=$pristine,upperdir=$run/upper,workdir=$run/work" "$root"
mounted=$root
mount -t proc proc "$root/proc" && mounted="$root/proc $mounted"
mount -t sysfs sysfs "$root/sys" && mounted="$root/sys $mounted"
mount --bind /dev "$root/dev" && mounted="$root/dev $mounted"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mounted="$root/dev/pts $mounted"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" && mounted="$root/dev/shm $mounted"
mount -t overlay overlay -o "lowerdir=$state/archives,upperdir=$run/debs,workdir=$run/debs-work" \
    "$root/var/cache/apt/archives" && mounted="$root/var/cache/apt/archives $mounted"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

git clone -q --no-hardlinks "$tree" "$root/root/rivuly"
git -C "$root/root/rivuly" checkout -q --detach "$head"

status=0
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
    /bin/sh -c 'cd /root/rivuly && exec sh .ci/run' >"$run/run.log" 2>&1 || status=$?

# What a failed run leaves to look at: ctest's logs of every stage and the
# folders the real-window tests keep when they fail.
mkdir -p "$run/logs"
for d in "$root"/root/rivuly/build*/Testing/Temporary; do
    [ -d "$d" ] || continue
    stage=$(basename "$(dirname "$(dirname "$d")")")
    mkdir -p "$run/logs/$stage"
    cp -a "$d"/. "$run/logs/$stage/"
done
[ ! -f "$root/root/rivuly/build-fuzz/fuzz.log" ] || cp "$root/root/rivuly/build-fuzz/fuzz.log" "$run/logs/"
for d in "$root"/tmp/rivuly-*; do
    [ -d "$d" ] && cp -a "$d" "$run/logs/"
done

if [ "$status" -eq 0 ]; then
    echo "fresh_root: passed (output in $run/run.log)"
else
    tail -n 40 "$run/run.log"
    echo "fresh_root: FAILED with status $status (output in $run/run.log, logs in $run/logs)" >&2
fi
exit "$status"
