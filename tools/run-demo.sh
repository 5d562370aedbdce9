#!/usr/bin/env bash
# Installs what is missing, builds what the demo needs (the desk, its guide
# and the demo generator, not the tests), prepares a demo library in ./demo
# and starts the desk there.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
source tools/build-config.sh
kivo_configure
cmake --build "$BUILD" --target kivodesk guide make_demo
"$BUILD"/tools/make_demo demo
echo "Access code of the demo desk: 1234 (already filled in; press OK)."
echo "Cards and book labels to scan: demo/cards-and-labels.pdf; try card 100020, then books 0000077 and 0000063, then F1."
cd demo
exec ../"$BUILD"/kivodesk
