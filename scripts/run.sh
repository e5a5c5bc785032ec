#!/usr/bin/env bash
# Installs what is missing, builds Lumaro and starts it in a demo program folder.
# Without a display it runs under Xvfb and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target Lumaro

demo="$PWD/build/demo"
mkdir -p "$demo"
export LUMARO_HOME="$demo"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Lumaro under Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/Lumaro
fi
exec build/bin/Lumaro
