#!/usr/bin/env bash
# A throwaway PostgreSQL server for the report tests.
#   pg-throwaway.sh start <state-file>   initdb in a fresh temporary folder and start the
#                                        server on 127.0.0.1 at a free port; writes the
#                                        connection data into <state-file> (key=value lines)
#   pg-throwaway.sh stop <state-file>    stop the server and remove its folder
# The server runs as the postgres user (initdb refuses root); a watchdog stops it after
# an hour should stop never be called. Needs root (runuser) and postgresql-15.
set -euo pipefail
action=${1:?start or stop}
state=${2:?state file}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
runas=postgres

stop() {
  [ -f "$state" ] || return 0
  local dir watchdog
  dir=$(sed -n 's/^PGTMP=//p' "$state")
  watchdog=$(sed -n 's/^WATCHDOG=//p' "$state")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    runuser -u "$runas" -- "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  [ -n "$watchdog" ] && kill -- "-$watchdog" 2>/dev/null || true
  # Only the folder this script makes: mktemp's six letters and digits after the prefix.
  case "$dir" in /tmp/lumaro-pg.[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]) rm -rf "$dir" ;; esac
  rm -f "$state"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

start() {
  [ -n "$pgbin" ] || { echo "pg-throwaway: PostgreSQL is not installed" >&2; exit 1; }
  [ "$(id -u)" -eq 0 ] || { echo "pg-throwaway: must run as root" >&2; exit 1; }
  stop  # a server left by an interrupted run
  id -u "$runas" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$runas"
  local dir port user=rptuser password database=rptdb
  dir=$(mktemp -d /tmp/lumaro-pg.XXXXXX)
  chown "$runas": "$dir"; chmod 700 "$dir"
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  printf '%s\n' "$password" > "$dir/pw"; chown "$runas": "$dir/pw"
  runuser -u "$runas" -- "$pgbin/initdb" -D "$dir/data" -U "$user" --pwfile="$dir/pw" -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 -N >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  rm -f "$dir/pw"
  for attempt in 1 2 3; do
    port=$(free_port)
    if runuser -u "$runas" -- "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
         start >/dev/null; then
      break
    fi
    port=
  done
  [ -n "$port" ] || { cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; }
  "$pgbin/pg_isready" -h 127.0.0.1 -p "$port" -d postgres -t 30 >/dev/null
  runuser -u "$runas" -- "$pgbin/psql" -X -q -h "$dir" -p "$port" -U "$user" -d postgres \
    -c "CREATE DATABASE $database ENCODING 'UTF8' TEMPLATE template0" >/dev/null
  # Stops the server after an hour if nobody else does; a session of its own, so stop ends
  # it with everything it runs.
  setsid bash -c 'sleep 3600; runuser -u "$1" -- "$2/pg_ctl" -D "$3/data" -m immediate stop; rm -rf "$3"' \
    watchdog "$runas" "$pgbin" "$dir" >/dev/null 2>&1 </dev/null &
  local watchdog=$!
  umask 077
  cat > "$state" <<STATE
PGTMP=$dir
PGHOST=127.0.0.1
PGPORT=$port
PGUSER=$user
PGPASSWORD=$password
PGDATABASE=$database
WATCHDOG=$watchdog
STATE
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <state-file>" >&2; exit 2 ;;
esac
