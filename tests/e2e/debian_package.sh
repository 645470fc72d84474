#!/usr/bin/env bash
# The Debian package and the archive, made by cpack from the build: the
# package is in section games, its library dependencies read from the linked
# libraries, ffmpeg recommended; it holds the show in /usr/games, the capture
# and the tools in /usr/bin, the assets and the score in
# /usr/share/games/halcyra, the man pages, the menu entry and its icon, and
# lintian finds neither an error nor a warning it was not told of. Unpacked
# into a temporary root, its capture draws the build tree's frame byte for
# byte. The archive holds the tree of a plain install. No display server is
# used.
set -euo pipefail
build=$RUVO_BINARY_DIR
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
unset DISPLAY

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/out" > "$work/cpack.txt" 2>&1 ||
    fail "cpack: $(tail -n 20 "$work/cpack.txt")"
debs=("$work"/out/halcyra_*.deb)
[ -f "${debs[0]}" ] || fail "no package: $(ls "$work/out")"
deb=${debs[0]}

dpkg-deb --info "$deb" > "$work/info.txt"
grep -q "^ Package: halcyra$" "$work/info.txt" || fail "package name: $(cat "$work/info.txt")"
grep -q "^ Section: games$" "$work/info.txt" || fail "section: $(cat "$work/info.txt")"
grep -q "^ Recommends: ffmpeg$" "$work/info.txt" || fail "recommends: $(cat "$work/info.txt")"
for library in libopenal1 libglut libvorbisfile3 libpng16-16 libegl1 libc6; do
    grep "^ Depends:" "$work/info.txt" | grep -q "$library" || fail "no dependency on $library"
done

dpkg-deb --contents "$deb" | awk '{ print $6 }' > "$work/contents.txt"
for file in ./usr/games/halcyra ./usr/bin/halcyra-capture ./usr/bin/ruvo-tracks \
    ./usr/bin/ruvo-fbxinfo ./usr/bin/shipview \
    ./usr/share/games/halcyra/assets/radio_tekno.ogg \
    ./usr/share/games/halcyra/assets/wipeout.fbx \
    ./usr/share/games/halcyra/assets/wipeout_texture.png \
    ./usr/share/games/halcyra/score/scene.txt ./usr/share/man/man6/halcyra.6.gz \
    ./usr/share/man/man1/halcyra-capture.1.gz ./usr/share/man/man1/shipview.1.gz \
    ./usr/share/applications/halcyra.desktop \
    ./usr/share/icons/hicolor/48x48/apps/halcyra.png \
    ./usr/share/icons/hicolor/256x256/apps/halcyra.png \
    ./usr/share/doc/halcyra/copyright ./usr/share/doc/halcyra/changelog.gz; do
    grep -qx -- "$file" "$work/contents.txt" || fail "the package lacks $file"
done
grep -q "^./usr/bin/halcyra$" "$work/contents.txt" && fail "the show is in /usr/bin too"

# lintian: no error, and every warning overridden with its reason.
lintian --fail-on error,warning "$deb" > "$work/lintian.txt" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.txt")"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/halcyra.desktop" || fail "desktop file"
"$work/root/usr/games/halcyra" --help | grep -q -- "--window" || fail "the packaged show's --help"
mkdir -p "$work/cwd" "$work/built" "$work/unpacked"
(cd "$work/cwd" && "$build/halcyra-capture" --at 40 --size 320x240 --out "$work/built") \
    > /dev/null 2>&1 || fail "the build tree's capture"
(cd "$work/cwd" && "$work/root/usr/bin/halcyra-capture" --at 40 --size 320x240 \
    --out "$work/unpacked") > /dev/null 2> "$work/err.txt" ||
    fail "the unpacked capture: $(cat "$work/err.txt")"
frame=$(basename "$(ls "$work/built"/frame-*.png)")
cmp "$work/built/$frame" "$work/unpacked/$frame" || fail "the unpacked capture draws another frame"

tgz=$(ls "$work"/out/halcyra-*.tar.gz)
tar -tzf "$tgz" > "$work/archive.txt"
for file in bin/halcyra bin/halcyra-capture share/halcyra/assets/wipeout.fbx \
    share/man/man6/halcyra.6.gz; do
    grep -q "^halcyra-[^/]*/$file$" "$work/archive.txt" || fail "the archive lacks $file"
done
echo "debian_package: $(basename "$deb"), $(wc -l < "$work/contents.txt") entries, lintian clean"
