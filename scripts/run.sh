#!/usr/bin/env bash
# Installs what is missing, builds Lumaro and the controller simulator, prepares a demo
# program folder (two buses, five stations), starts one simulated bus per port and
# then Lumaro. Closing Lumaro stops the simulators. Without a display it runs under
# Xvfb and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARO_EXCLUDE=
cmake --build build -j "$(nproc)" --target Lumaro ctrlsim lumaro-demo-setup

demo="$PWD/build/demo"
build/bin/lumaro-demo-setup "$demo"
export LUMARO_HOME="$demo"

sims=()
app=
stop_all() {
  # Lumaro itself, or under xvfb-run its children (Lumaro and the X server), then
  # the simulated buses.
  if [ -n "$app" ]; then
    pkill -TERM -P "$app" 2>/dev/null || true
    kill -TERM "$app" 2>/dev/null || true
  fi
  for pid in "${sims[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_all EXIT
# Bash runs a trap only between commands, so Lumaro runs in the background and the
# script waits for it: TERM and INT then end Lumaro and the simulators at once.
trap "exit 143" TERM
trap "exit 130" INT

start_bus() {  # start_bus COM-NUMBER DEVICE-IDS
  local log="$demo/ctrlsim-com$1.log"
  build/bin/ctrlsim --link "$demo/dosdevices/com$1" --device "$2" --seed "$1" < /dev/null > "$log" 2>&1 &
  sims+=("$!")
  # The simulator prints "ready PATH" once the bus listens.
  for _ in $(seq 100); do grep -q '^ready ' "$log" && break; sleep 0.1; done
  grep -q '^ready ' "$log" || { echo "the simulated bus COM$1 did not start:"; cat "$log"; exit 1; }
  echo "simulated bus COM$1 (devices $2) on $demo/dosdevices/com$1"
}
start_bus 1 1,2,3
start_bus 2 1,2

echo "Lumaro starts in $demo; log in as administrator (the built-in password is filled in)."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Lumaro under Xvfb (xvfb-run)."
  xvfb-run -a -s "-screen 0 1280x800x24" build/bin/Lumaro &
else
  build/bin/Lumaro &
fi
app=$!
status=0
wait "$app" || status=$?
app=
exit "$status"
