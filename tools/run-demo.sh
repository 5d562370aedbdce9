#!/usr/bin/env bash
# Installs what is missing, builds the desk, prepares a demo library in
# ./demo and starts the desk there.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
build/tools/make_demo demo
echo "Access code of the demo desk: 1234 (already filled in; press OK)."
echo "Cards and book labels to scan: demo/cards-and-labels.pdf; try card 100020 with books 0000077 and 0000063."
cd demo
exec ../build/kivodesk
