#!/usr/bin/env bash
# Builds the desk and a Debian package of it (CPack) that declares its
# dependencies: tools/make-package.sh [OUTPUT_FOLDER] (default: the build
# folder). Install it with: apt-get install ./kivodesk_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
source tools/build-config.sh
OUT="${1:-$BUILD}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
kivo_configure
cmake --build "$BUILD" --target kivodesk guide
(cd "$BUILD" && cpack -G DEB -B "$OUT" >/dev/null)
rm -rf "$OUT/_CPack_Packages"
ls "$OUT"/kivodesk_*.deb
