#!/usr/bin/env bash
# Installs what is missing, builds the desk and every test in the build
# folder run-demo.sh uses (the same configuration: nothing built twice) and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
source tools/build-config.sh
kivo_configure
cmake --build "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j2
