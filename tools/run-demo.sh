#!/usr/bin/env bash
# Installs what is missing, builds what the demo needs (the desk, its guide
# and the demo generator, not the tests), prepares a demo library in ./demo
# and starts the desk there.
#
#   tools/run-demo.sh            the library in the file demo/data/KivoData.db3
#   tools/run-demo.sh --server   the library on a throwaway PostgreSQL server in
#                                demo/server (a local socket, no TCP port), moved
#                                there with kivo-library move; stopped when the
#                                desk closes
set -euo pipefail
cd "$(dirname "$0")/.."
server=0
case "${1:-}" in
  "") ;;
  --server) server=1 ;;
  *) echo "usage: $0 [--server]" >&2; exit 2 ;;
esac
./tools/install-deps.sh
source tools/build-config.sh
kivo_configure
targets=(kivodesk guide make_demo)
[ "$server" = 1 ] && targets+=(kivo-library)
cmake --build "$BUILD" --target "${targets[@]}"

if [ "$server" = 0 ]; then
  "$BUILD"/tools/make_demo demo
else
  cluster="$(pwd)/demo/server"
  # An earlier demo's server goes with its folder.
  tools/pg-cluster.sh stop "$cluster" >/dev/null 2>&1 || true
  "$BUILD"/tools/make_demo demo --server "$cluster" kivo_demo postgres
  tools/pg-cluster.sh start "$cluster"
  here=$(pwd)
  trap '"$here"/tools/pg-cluster.sh stop "$cluster" >/dev/null 2>&1 || true' EXIT
  trap 'exit 130' INT TERM
  psql "host=$cluster port=5432 user=postgres dbname=postgres" -qc "CREATE DATABASE kivo_demo"
  "$BUILD"/tools/kivo-library move demo/data/KivoData.db3 "host=$cluster port=5432 user=postgres dbname=kivo_demo"
  echo "The demo library is on the server in demo/server (database kivo_demo); the file is no longer used."
fi
echo "Access code of the demo desk: 1234 (already filled in; press OK)."
echo "Cards and book labels to scan: demo/cards-and-labels.pdf; try card 100020, then books 0000077 and 0000063, then F1."
cd demo
if [ "$server" = 0 ]; then
  exec ../"$BUILD"/kivodesk
fi
../"$BUILD"/kivodesk
