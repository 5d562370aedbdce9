#!/usr/bin/env bash
# A throwaway PostgreSQL server in one folder, for the tests, the demo and
# the benchmark: the cluster in FOLDER/data, its log in FOLDER/server.log,
# its socket in FOLDER itself and no TCP port (listen_addresses=''), so
# nothing outside this machine reaches it and two folders never meet.
# Local connections are trusted (the folder is the only way in); the
# superuser is "postgres". Run as root, the server runs as the postgres
# system user, which then owns FOLDER. KIVO_PG_FSYNC=on keeps the syncs
# (the benchmark); the tests and the demo do without them.
#
#   tools/pg-cluster.sh start FOLDER     new cluster (an old one there is stopped and replaced)
#   tools/pg-cluster.sh stop FOLDER      stops the server and removes FOLDER
#   tools/pg-cluster.sh restart FOLDER   stops and starts the server, keeping its data
#   tools/pg-cluster.sh halt FOLDER      stops the server, keeping its data
#   tools/pg-cluster.sh resume FOLDER    starts a halted server again
#   tools/pg-cluster.sh conninfo FOLDER  prints the libpq connection string
#   tools/pg-cluster.sh tls FOLDER CERTS ADDRESS PORT
#                                        serves TCP on ADDRESS:PORT with TLS: CERTS holds
#                                        server.crt, server.key, ca.crt (the CA of client
#                                        certificates) and pg_hba.conf; the socket moves to PORT
set -euo pipefail

usage() { echo "usage: $0 start|stop|restart|halt|resume|conninfo FOLDER | tls FOLDER CERTS ADDRESS PORT" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
folder=$2
case "$folder" in /*) ;; *) folder="$(pwd)/$folder" ;; esac
port=5432
listen=''
# A cluster that serves TCP (the tls action) keeps its address and port here.
if [ -f "$folder/listen" ]; then read -r listen port <"$folder/listen"; fi

bindir=${PGBIN:-}
if [ -z "$bindir" ]; then
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do bindir=$d; break; done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL server programs not found (package postgresql; tools/install-deps.sh installs it)" >&2
  exit 1
fi

# The server refuses to run as root: as root, its programs run as postgres.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

conninfo() { echo "host=$folder port=$port user=postgres dbname=postgres"; }

running() { [ -f "$folder/data/postmaster.pid" ] && as_server "$bindir/pg_ctl" -D "$folder/data" status >/dev/null 2>&1; }

start_server() {
  as_server "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
    -o "-c listen_addresses='$listen' -c unix_socket_directories='$folder' -c port=$port -c fsync=${KIVO_PG_FSYNC:-off}" start >/dev/null
}

stop_server() {
  if running; then as_server "$bindir/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null; fi
}

case "$action" in
start)
  if [ -d "$folder/data" ]; then stop_server || true; rm -rf "$folder"; fi
  listen=''
  port=5432
  mkdir -p "$folder"
  if [ "$(id -u)" -eq 0 ]; then
    if ! runuser -u postgres -- test -x "$(dirname "$folder")"; then
      echo "the postgres system user cannot reach $(dirname "$folder"): make the folders on the way readable (chmod o+x)" >&2
      exit 1
    fi
    chown postgres: "$folder"
    chmod 0755 "$folder"
  fi
  as_server "$bindir/initdb" -D "$folder/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
    { cat "$folder/initdb.log" >&2; exit 1; }
  start_server || { cat "$folder/server.log" >&2; exit 1; }
  conninfo
  ;;
stop)
  if [ -d "$folder/data" ]; then stop_server; fi
  rm -rf "$folder"
  ;;
restart)
  stop_server
  start_server
  ;;
halt) stop_server ;;
resume) running || start_server ;;
conninfo) conninfo ;;
tls)
  [ $# -eq 5 ] || usage
  certs=$3
  for f in server.crt server.key ca.crt pg_hba.conf; do
    [ -f "$certs/$f" ] || { echo "$certs/$f is missing" >&2; exit 1; }
  done
  owner=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then owner=postgres; fi
  install -o "$owner" -m 0600 "$certs/server.key" "$folder/data/server.key"
  install -o "$owner" -m 0644 "$certs/server.crt" "$folder/data/server.crt"
  install -o "$owner" -m 0644 "$certs/ca.crt" "$folder/data/ca.crt"
  install -o "$owner" -m 0600 "$certs/pg_hba.conf" "$folder/data/pg_hba.conf"
  cat >>"$folder/data/postgresql.conf" <<CONF
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
ssl_ca_file = 'ca.crt'
password_encryption = 'scram-sha-256'
CONF
  stop_server
  echo "$4 $5" >"$folder/listen"
  listen=$4
  port=$5
  start_server || { cat "$folder/server.log" >&2; exit 1; }
  conninfo
  ;;
*) usage ;;
esac
