#!/usr/bin/env bash
# A throwaway MariaDB server for the report tests.
#   mariadb-throwaway.sh start <state-file>   mariadb-install-db in a fresh temporary folder
#                                             and start mariadbd on 127.0.0.1 at a free port
#                                             (socket, pid file and temporary files in that
#                                             folder); writes the connection data into
#                                             <state-file> (key=value lines)
#   mariadb-throwaway.sh stop <state-file>    stop the server and remove its folder
# No option file of the system is read (--no-defaults) and no service is started: the
# package's own data folder (/var/lib/mysql) and configuration play no part. The server
# runs as the mysql user; a watchdog stops it after an hour should stop never be called.
# Needs root and mariadb-server.
set -euo pipefail
action=${1:?start or stop}
state=${2:?state file}
runas=mysql

key() { sed -n "s/^$1=//p" "$state"; }

stop() {
  [ -f "$state" ] || return 0
  local dir pid watchdog
  dir=$(key MARIADB_TMP)
  pid=$(key MARIADB_PID)
  watchdog=$(key WATCHDOG)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    # mariadbd ends once it has shut down; the fixture's own timeout bounds the wait.
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  fi
  [ -n "$watchdog" ] && kill -- "-$watchdog" 2>/dev/null || true
  [ -n "$dir" ] && case "$dir" in /tmp/*|"${TMPDIR:-/tmp}"/*) rm -rf "$dir" ;; esac
  rm -f "$state"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

start() {
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] ||
    { echo "mariadb-throwaway: MariaDB's server is not installed" >&2; exit 1; }
  [ "$(id -u)" -eq 0 ] || { echo "mariadb-throwaway: must run as root" >&2; exit 1; }
  stop  # a server left by an interrupted run
  id -u "$runas" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$runas"
  local mariadbd=/usr/sbin/mariadbd
  local dir port pid= user=rptuser password database=rptdb
  dir=$(mktemp -d /tmp/lumaro-mariadb.XXXXXX)
  mkdir "$dir/data" "$dir/tmp"
  chown -R "$runas": "$dir"; chmod 700 "$dir"
  mariadb-install-db --no-defaults --user="$runas" --datadir="$dir/data" --auth-root-authentication-method=socket \
    --skip-test-db >"$dir/install-db.log" 2>&1 || { cat "$dir/install-db.log" >&2; rm -rf "$dir"; exit 1; }
  for attempt in 1 2 3; do
    port=$(free_port)
    # Started as root, mariadbd takes the mysql user's identity itself (--user), so $! is
    # the server's own process.
    "$mariadbd" --no-defaults --user="$runas" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" --log-error="$dir/server.log" \
      --bind-address=127.0.0.1 --port="$port" --skip-name-resolve --skip-log-bin \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
      --innodb-buffer-pool-size=32M --innodb-log-file-size=8M --innodb-flush-log-at-trx-commit=0 \
      </dev/null >/dev/null 2>&1 &
    pid=$!
    # Ready when it answers on its socket; a server that ended (its port taken) is tried
    # again on another port.
    while kill -0 "$pid" 2>/dev/null &&
          ! mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -u root ping >/dev/null 2>&1; do
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && break
    pid=
  done
  [ -n "$pid" ] || { cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; }
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  mariadb --no-defaults --socket="$dir/mysqld.sock" -u root <<SQL
CREATE DATABASE $database CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
SQL
  # Stops the server after an hour if nobody else does; a session of its own, so stop ends
  # it with everything it runs.
  setsid bash -c 'sleep 3600; kill -TERM "$1"; while kill -0 "$1" 2>/dev/null; do sleep 1; done; rm -rf "$2"' \
    watchdog "$pid" "$dir" >/dev/null 2>&1 </dev/null &
  local watchdog=$!
  umask 077
  cat > "$state" <<STATE
MARIADB_TMP=$dir
MARIADB_HOST=127.0.0.1
MARIADB_PORT=$port
MARIADB_USER=$user
MARIADB_PASSWORD=$password
MARIADB_DATABASE=$database
MARIADB_SOCKET=$dir/mysqld.sock
MARIADB_PID=$pid
WATCHDOG=$watchdog
STATE
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <state-file>" >&2; exit 2 ;;
esac
