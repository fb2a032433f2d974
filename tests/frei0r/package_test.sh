#!/usr/bin/env bash
# The Debian package of the frei0r transitions: CPack makes it from the build,
# it holds the five shared objects where frei0r hosts look and the five
# composition descriptions where Kdenlive looks, and nothing else; unpacked
# into a scratch root, melt finds the five there and renders with each.
#   package_test.sh BUILD_DIR SAMPLES_DIR
set -euo pipefail
build="$1"; samples="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
names=(mixfade scatter iris glowfade greymatte)

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=("$work"/package/*.deb)
[ ${#deb[@]} -eq 1 ] || { echo "expected one package, got: ${deb[*]}"; exit 1; }

status=0
expected="$(for n in "${names[@]}"; do echo "./usr/lib/frei0r-1/$n.so"; echo "./usr/share/kdenlive/transitions/frei0r_$n.xml"; done | sort)"
files="$(dpkg-deb --fsys-tarfile "${deb[0]}" | tar -t | grep -v '/$' | sort)"
if [ "$files" != "$expected" ]; then
    echo "the package holds:"; echo "$files"; echo "instead of:"; echo "$expected"; status=1
fi
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
echo "$(basename "${deb[0]}"): $(wc -l <<<"$files") files; depends on $depends"
grep -q 'libc6' <<<"$depends" || { echo "the package does not depend on the C library"; status=1; }

dpkg-deb -x "${deb[0]}" "$work/root"
export FREI0R_PATH="$work/root/usr/lib/frei0r-1"
listed="$(melt -query transitions 2>/dev/null)"
for name in "${names[@]}"; do
    if ! grep -q "frei0r\.$name\$" <<<"$listed"; then
        echo "$name: melt does not find frei0r.$name in the unpacked package"; status=1; continue
    fi
    if ! melt -profile atsc_720p_25 "$samples/in.png" out=4 -track "$samples/out.png" out=4 \
            -transition "frei0r.$name" in=0 out=4 a_track=0 b_track=1 'Progress=0=0;4=1' \
            -consumer avformat:"$work/$name.rgba" f=rawvideo vcodec=rawvideo pix_fmt=rgba >"$work/melt.log" 2>&1; then
        cat "$work/melt.log"; echo "$name: melt cannot render with the unpacked package"; status=1
    fi
done
exit $status
