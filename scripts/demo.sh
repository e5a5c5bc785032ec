#!/usr/bin/env bash
# Starts the demo from built programs:
#     scripts/demo.sh BIN-FOLDER DEMO-FOLDER
# prepares DEMO-FOLDER as Lumaro's program folder (two buses, five stations), starts one
# simulated bus per port and then Lumaro; without a display Lumaro runs under Xvfb
# (xvfb-run) and the script says so. When Lumaro ends, or the script gets TERM or INT,
# Lumaro, its X server and the simulators are stopped and nothing of the run stays in
# the temporary folder.
set -euo pipefail
bin=$(realpath "${1:?bin folder}")
demo=${2:?demo folder}

"$bin/lumaro-demo-setup" "$demo"
export LUMARO_HOME="$demo"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-demo.XXXXXX")
# Without a runtime folder Qt makes one in the temporary folder and leaves it there.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
sims=()
runner=   # Lumaro, or xvfb-run running it
lumaro=   # Lumaro's own process

gone() { ! kill -0 "$1" 2>/dev/null; }
wait_gone() {  # wait_gone PID TENTHS: true once PID has ended
  local i
  for ((i = 0; i < $2; i++)); do gone "$1" && return 0; sleep 0.1; done
  gone "$1"
}
# Under xvfb-run: waits up to 30 s for the number that the shell starting Lumaro writes.
find_lumaro() {
  local i
  for ((i = 0; i < 300; i++)); do
    [ -s "$scratch/lumaro.pid" ] && { lumaro=$(<"$scratch/lumaro.pid"); return 0; }
    gone "$runner" && return 0
    sleep 0.1
  done
}

stop_all() {
  trap '' TERM INT
  if [ -n "$runner" ]; then
    # Under xvfb-run only Lumaro is ended: xvfb-run then stops its X server and removes
    # its folder itself, which it skips when it is killed. Lumaro may still be starting.
    [ -n "$lumaro" ] || find_lumaro
    if [ -n "$lumaro" ]; then
      kill -TERM "$lumaro" 2>/dev/null || true
      wait_gone "$runner" 300 || kill -KILL "$lumaro" 2>/dev/null || true
    fi
    wait_gone "$runner" 300 || kill -TERM "$runner" 2>/dev/null || true
  fi
  for pid in "${sims[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop_all EXIT
# Bash runs a trap only between commands, so Lumaro runs in the background and the
# script waits for it: TERM and INT then end Lumaro and the simulators at once.
trap "exit 143" TERM
trap "exit 130" INT

start_bus() {  # start_bus COM-NUMBER DEVICE-IDS
  local log="$demo/ctrlsim-com$1.log"
  "$bin/ctrlsim" --link "$demo/dosdevices/com$1" --device "$2" --seed "$1" < /dev/null > "$log" 2>&1 &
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
  # The small shell in between tells which process is Lumaro, and becomes it. xvfb-run
  # runs in a session of its own: a TERM sent to the script's whole process group (a
  # service manager's stop, timeout) then reaches only the script, whose trap ends Lumaro
  # so that xvfb-run cleans up, instead of killing xvfb-run before it could. The server
  # listens on its abstract socket only, so it makes no /tmp/.X11-unix.
  setsid xvfb-run -a -s "-screen 0 1280x800x24 -nolisten unix" \
    bash -c 'echo $$ > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"' "$scratch/lumaro.pid" "$bin/Lumaro" &
  runner=$!
  find_lumaro
else
  "$bin/Lumaro" &
  runner=$!
  lumaro=$runner
fi
[ -n "$lumaro" ] && echo "Lumaro runs (process $lumaro)."
status=0
wait "$runner" || status=$?
runner=
exit "$status"
