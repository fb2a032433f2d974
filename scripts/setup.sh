#!/usr/bin/env bash
# Installs what both builds need on a Debian machine. Safe to run again:
# it installs only what is missing and never prompts.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

for pkg in cmake g++ make libgtest-dev libbenchmark-dev googletest libstb-dev \
           g++-mingw-w64-i686-posix wine wine32:i386 xvfb xauth x11-utils imagemagick \
           frei0r-plugins-dev melt libmlt-data ffmpeg \
           libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libwebp-dev clang libclang-rt-dev \
           frei0r-plugins gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad python3 dpkg-dev \
           procps iproute2; do
    have "$pkg" || need+=("$pkg")
done

if [ ${#need[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
echo "setup: installing ${need[*]}"
$SUDO apt-get update -qq </dev/null
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null >/dev/null
