#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev
  libqt6sql6-sqlite libqt6sql6-odbc
  libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev
  xvfb xauth fonts-wqy-zenhei qt6-translations-l10n
  clang-14 libclang-rt-14-dev
  libreoffice-dev libreoffice-calc
  unixodbc unixodbc-dev odbc-postgresql tdsodbc postgresql-15
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Run scripts/install-deps.sh as root, or install sudo, to install them." >&2
    exit 1
  fi
  sudo=sudo
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
