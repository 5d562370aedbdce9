#!/usr/bin/env bash
# Installs what is missing, builds the desk, prepares a demo library in
# ./demo and starts the desk there. With --server: a throwaway PostgreSQL
# server in ./demo/server holds the demo library (kivo-library move), the
# demo desk's settings name it, and the server stops when the desk closes.
set -euo pipefail
cd "$(dirname "$0")/.."
server=no
case "${1:-}" in
  --server) server=yes ;;
  "") ;;
  *) echo "usage: $0 [--server]" >&2; exit 2 ;;
esac
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
build/tools/make_demo demo
echo "Access code of the demo desk: 1234 (already filled in; press OK)."
echo "Cards and book labels to scan: demo/cards-and-labels.pdf; try card 100020 with books 0000077 and 0000063."
if [ "$server" = no ]; then
  cd demo
  exec ../build/kivodesk
fi

folder="$(pwd)/demo/server"
./tools/pg-cluster.sh start "$folder" >/dev/null
trap './tools/pg-cluster.sh stop "$folder"' EXIT
psql "host=$folder user=postgres dbname=postgres" -qc "CREATE DATABASE kivo_demo"
build/tools/kivo-library move demo/data/KivoData.db3 "host=$folder user=postgres dbname=kivo_demo"
# The demo desk's 初期設定: the server, its socket folder, no password.
sqlite3 demo/HM.db3 "UPDATE Head SET PM2=3, HostName='$folder', portNo=5432, DataBaseName='kivo_demo', UserName='postgres', UserPW=''"
echo "The demo library is on the server: psql \"host=$folder user=postgres dbname=kivo_demo\""
(cd demo && ../build/kivodesk)
