#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL server, for the service's tests and load runs:
#   bash scripts/with-postgres.sh CMD [ARGS...]
# The cluster is made in a temporary folder by an unprivileged user (nobody when run as root), and
# listens on no network address at all, only on a socket inside that folder, which no other user can
# enter. CMD sees ORVENDALE_TEST_PG, a libpq connection string for a superuser of that cluster
# (ORVENDALE_TEST_PG_DATA and ORVENDALE_TEST_PG_OWNER let a load run stop and start it again). The
# server is stopped and the folder removed when CMD ends, also when it fails or is interrupted;
# the exit code is CMD's.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: bash scripts/with-postgres.sh CMD [ARGS...]" >&2; exit 2; }

PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
[ -x "$PG_BIN/initdb" ] || { echo "no PostgreSQL server found (scripts/setup.sh installs postgresql)" >&2; exit 1; }

dir=$(mktemp -d /tmp/orvendale-pg-XXXXXX)
owner=$(id -un)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root.
  owner=nobody
  chown nobody "$dir"
  as_owner=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
chmod 0700 "$dir"

stop_cluster() {
  "${as_owner[@]}" "$PG_BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop_cluster EXIT

"${as_owner[@]}" "$PG_BIN/initdb" -D "$dir/data" -U "$owner" --auth=trust --no-locale -E UTF8 >"$dir/initdb.log" 2>&1 \
  || { cat "$dir/initdb.log" >&2; exit 1; }
cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
max_connections = 200
CONF
"${as_owner[@]}" "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w start >/dev/null \
  || { cat "$dir/server.log" >&2; exit 1; }

export ORVENDALE_TEST_PG="host=$dir port=5432 user=$owner dbname=postgres"
export ORVENDALE_TEST_PG_DATA="$dir/data"
export ORVENDALE_TEST_PG_OWNER="$owner"
# CMD runs in the background so that a stop signal reaches this script at once (a trap waits for
# a foreground command); the signal is passed on, and the cluster goes on the way out.
child=""
trap '[ -n "$child" ] && kill -INT "$child" 2>/dev/null; exit 130' INT
trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null; exit 143' TERM
"$@" &
child=$!
status=0
wait "$child" || status=$?
exit "$status"
