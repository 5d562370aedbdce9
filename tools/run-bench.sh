#!/usr/bin/env bash
# Installs what is missing, builds the desk (optimised) and runs its
# benchmark at 10 000, 100 000 and 1 000 000 ledger rows, on the SQLite file
# and on a PostgreSQL server. The generated libraries are kept in
# ./bench-cache for the next run (the largest takes a minute or two to
# generate); the tables are printed and written to bench/results.md.
#
#   tools/run-bench.sh [--engine sqlite|postgres|both] [benchmark arguments]
#
# --engine both (the default) or postgres also starts a throwaway local
# server (tools/pg-cluster.sh, fsync on), copies each library into it and
# measures the desk there, beside the file's figures; the server is stopped
# and removed afterwards. --engine sqlite measures the file only. Other arguments go
# to the benchmark, e.g. --runs 10 or --sizes 10000,100000.
set -euo pipefail
cd "$(dirname "$0")/.."
engine=both
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --engine) engine=${2:?--engine needs sqlite, postgres or both}; shift 2 ;;
    --engine=*) engine=${1#--engine=}; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
case "$engine" in sqlite|postgres|both) ;; *) echo "unknown engine: $engine" >&2; exit 2 ;; esac

./tools/install-deps.sh
source tools/build-config.sh
kivo_configure
cmake --build "$BUILD" --target kivo_bench

if [ "$engine" != sqlite ]; then
  cluster=$(mktemp -d /tmp/kivo-bench-pg.XXXXXX)
  trap 'tools/pg-cluster.sh stop "$cluster" >/dev/null 2>&1 || true' EXIT
  KIVO_PG_FSYNC=on tools/pg-cluster.sh start "$cluster"
  args+=(--pg-host "$cluster")
fi
# The file's figures are always measured: the server's table stands beside them.
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  "./$BUILD/bench/kivo_bench" --cache bench-cache --results bench/results.md "${args[@]}"
