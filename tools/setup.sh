#!/bin/sh
# Installs the Debian packages that building, running and testing Rivuly
# need, and only those that are missing, so it is safe to run again.
set -eu

packages="build-essential cmake qt6-base-dev qt6-qpa-plugins libgtest-dev libbenchmark-dev
  locales fonts-dejavu-core xvfb openbox xdotool imagemagick x11-utils"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update
# shellcheck disable=SC2086 # the list is meant to split into words
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
