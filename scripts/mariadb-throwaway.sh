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

# Whether the process runs with this argument: the server and its watchdog are known by
# the folder they were given, so that a pid left in an old state file (after a reboot)
# never names another process.
runs_with() {
  [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] && tr '\0' '\n' < "/proc/$1/cmdline" | grep -qxF -- "$2"
}

stop() {
  [ -f "$state" ] || return 0
  local dir pid watchdog
  dir=$(key MARIADB_TMP)
  pid=$(key MARIADB_PID)
  watchdog=$(key WATCHDOG)
  if [ -n "$dir" ] && runs_with "$pid" "--datadir=$dir/data"; then
    kill -TERM "$pid" 2>/dev/null || true
    # mariadbd ends once it has shut down; the fixture's own timeout bounds the wait.
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  fi
  [ -n "$dir" ] && runs_with "$watchdog" "$dir" && kill -- "-$watchdog" 2>/dev/null || true
  # Only the folder this script makes: mktemp's six letters and digits after the prefix.
  case "$dir" in /tmp/lumaro-mariadb.[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]) rm -rf "$dir" ;; esac
  rm -f "$state"
}

# Adds a line to the state file, which only root may read (it holds the password).
record() { (umask 077; printf '%s\n' "$1" >> "$state"); }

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
  # From here on the state file names what there is to stop, and a start that fails on the
  # way stops it and removes the folder.
  rm -f "$state"
  record "MARIADB_TMP=$dir"
  trap 'status=$?; [ "$status" -eq 0 ] || stop; exit "$status"' EXIT
  mkdir "$dir/data" "$dir/tmp"
  chown -R "$runas": "$dir"; chmod 700 "$dir"
  mariadb-install-db --no-defaults --user="$runas" --datadir="$dir/data" --auth-root-authentication-method=socket \
    --skip-test-db >"$dir/install-db.log" 2>&1 || { cat "$dir/install-db.log" >&2; exit 1; }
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
    record "MARIADB_PID=$pid"
    # Ready when it answers on its socket; a server that ended (its port taken) is tried
    # again on another port.
    while kill -0 "$pid" 2>/dev/null &&
          ! mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -u root ping >/dev/null 2>&1; do
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && break
    pid=
  done
  [ -n "$pid" ] || { cat "$dir/server.log" >&2; exit 1; }
  # Stops the server after an hour if nobody else does; a session of its own, so stop ends
  # it with everything it runs.
  setsid bash -c 'sleep 3600; kill -TERM "$1"; while kill -0 "$1" 2>/dev/null; do sleep 1; done; rm -rf "$2"' \
    watchdog "$pid" "$dir" >/dev/null 2>&1 </dev/null &
  record "WATCHDOG=$!"
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  mariadb --no-defaults --socket="$dir/mysqld.sock" -u root <<SQL
CREATE DATABASE $database CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
SQL
  record "MARIADB_HOST=127.0.0.1"
  record "MARIADB_PORT=$port"
  record "MARIADB_USER=$user"
  record "MARIADB_PASSWORD=$password"
  record "MARIADB_DATABASE=$database"
  record "MARIADB_SOCKET=$dir/mysqld.sock"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <state-file>" >&2; exit 2 ;;
esac
