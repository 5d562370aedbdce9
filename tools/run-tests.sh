#!/usr/bin/env bash
# Installs what is missing, builds the desk and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_WERROR=ON
cmake --build build
cd build
ctest --output-on-failure -j2
