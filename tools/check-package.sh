#!/usr/bin/env bash
# Builds the Debian package from a built tree (CPack) and checks that it
# holds the program, the guide, the menu entry and the icon, and declares
# its dependencies. Skipped (77) without dpkg-deb. Run by CTest.
set -euo pipefail
build="$1"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb missing: skipped"; exit 77; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$(ls "$out"/kivodesk_*.deb)"
listing="$(dpkg-deb -c "$deb")"
for f in ./usr/lib/x86_64-linux-gnu/kivodesk/kivodesk ./usr/lib/x86_64-linux-gnu/kivodesk/kivodesk-guide.pdf \
         ./usr/share/applications/kivodesk.desktop ./usr/share/icons/hicolor/scalable/apps/kivodesk.svg ./usr/bin/kivodesk; do
  f="${f/x86_64-linux-gnu\//}"
  grep -qE " ${f//./\\.}( |$)" <<<"$listing" || { echo "missing in the package: $f"; echo "$listing"; exit 1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libqt6widgets6 libsqlite3-0 fonts-morisawa-bizud-gothic fonts-morisawa-bizud-mincho xdg-utils; do
  grep -q "$d" <<<"$depends" || { echo "Depends lacks $d: $depends"; exit 1; }
done
echo "1 passed, 0 failed"
