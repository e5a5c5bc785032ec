#!/usr/bin/env bash
# Installs the Debian packages that are missing, in one of two sets:
#     scripts/install-deps.sh run    what building and running Lumaro and the controller
#                                    simulator needs (scripts/run.sh)
#     scripts/install-deps.sh test   that and everything the tests, benchmarks and fuzz
#                                    targets need on top: the office and its SDK, the
#                                    database servers (PostgreSQL, MariaDB), ODBC drivers and
#                                    PostgreSQL's parser
#                                    (libpg_query), clang and LLVM's
#                                    symbolizer, a window manager and xdotool,
#                                    debootstrap and git for CI's newcomer check
#                                    (scripts/test.sh; the default)
# The database servers are installed without starting anything, PostgreSQL's without a
# cluster of its own; MariaDB's package makes its data folder (/var/lib/mysql), which
# nothing uses. The tests start throwaway servers (scripts/pg-throwaway.sh,
# scripts/mariadb-throwaway.sh, which reads no option file of the system). A cluster that
# already exists is left alone.
set -euo pipefail

set_name=${1:-test}
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev
  libqt6sql6-sqlite libsqlite3-dev
  xvfb xauth fonts-wqy-zenhei qt6-translations-l10n
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev
  clang-14 libclang-rt-14-dev llvm-14
  libreoffice-dev libreoffice-calc
  libqt6sql6-odbc unixodbc unixodbc-dev libpg-query-dev odbc-postgresql tdsodbc odbc-mariadb postgresql-15 mariadb-server python3
  openbox xdotool procps acl debootstrap wget iproute2 git
)
case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Says what to install and how, for a user who cannot install it here.
advise() {
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "$1; install them as root with" >&2
  echo "    su -c 'bash $(realpath "$0") $set_name'" >&2
  echo "or ask the machine's administrator to run that command." >&2
  exit 1
}

sudo=
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || advise "This is not root and there is no sudo"
  # sudo is used only when it works: without a password, or with one typed at a terminal.
  if ! sudo -n true 2>/dev/null; then
    { [ -t 0 ] && sudo true; } || advise "sudo cannot be used here (no right to it, or no terminal to ask for a password)"
  fi
  sudo=sudo
fi

echo "installing: ${missing[*]}"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends)
$sudo apt-get update -qq

server=()
others=()
for p in "${missing[@]}"; do
  case "$p" in postgresql-[0-9]*|mariadb-server) server+=("$p") ;; *) others+=("$p") ;; esac
done
[ ${#others[@]} -eq 0 ] || $sudo "${apt[@]}" "${others[@]}"
[ ${#server[@]} -eq 0 ] && exit 0

# The server package creates and starts a cluster "main" when no cluster exists yet, and
# (re)starts the clusters there are. Neither is wanted: while it installs, a policy-rc.d
# denies every service start (one that is already there decides instead), and, only when
# there is no cluster at all, a createcluster.d entry tells it to create none. Both go
# again afterwards.
policy=/usr/sbin/policy-rc.d
nocluster=/etc/postgresql-common/createcluster.d/lumaro-no-main-cluster.conf
cleanup=()
made_dirs=()
restore() {
  [ ${#cleanup[@]} -eq 0 ] || $sudo rm -f "${cleanup[@]}"
  [ ${#made_dirs[@]} -eq 0 ] || $sudo rmdir --ignore-fail-on-non-empty "${made_dirs[@]}"
}
trap restore EXIT
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by Lumaro'\''s install-deps.sh while it installs the database server.\nexit 101\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  cleanup+=("$policy")
fi
if [ -z "$(ls /etc/postgresql/*/*/postgresql.conf 2>/dev/null)" ]; then
  for dir in /etc/postgresql-common "$(dirname "$nocluster")"; do
    [ -d "$dir" ] || { $sudo mkdir "$dir"; made_dirs=("$dir" "${made_dirs[@]}"); }
  done
  printf '# Written by Lumaro'\''s install-deps.sh while it installs the database server.\ncreate_main_cluster = false\n' |
    $sudo tee "$nocluster" >/dev/null
  cleanup+=("$nocluster")
fi
$sudo "${apt[@]}" "${server[@]}"
