#!/usr/bin/env bash
# Installs what is missing, builds the desk (optimised) and runs its
# benchmark at 10 000, 100 000 and 1 000 000 ledger rows. The generated
# libraries are kept in ./bench-cache for the next run (the largest takes a
# few minutes to generate); the table is printed and written to
# bench/results.md. Arguments go to the benchmark, e.g. --runs 10 or
# --sizes 10000,100000.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target kivo_bench
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  ./build/bench/kivo_bench --cache bench-cache --results bench/results.md "$@"
