#!/usr/bin/env bash
# Installs what is missing, builds the desk, prepares a demo library in
# ./demo and starts the desk there.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
mkdir -p demo
if [ -x build/tools/make_demo ]; then
  build/tools/make_demo demo
fi
cd demo
exec ../build/kivodesk
