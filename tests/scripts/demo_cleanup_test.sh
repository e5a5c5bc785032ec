#!/usr/bin/env bash
# Runs scripts/demo.sh without a display (so under xvfb-run) in a session of its own and
# with a temporary folder of its own, and ends it four ways: TERM to the script, TERM to
# its whole process group, INT to the script, and Lumaro ending by itself. Each time no
# process the script started may be left and the temporary folder must be empty.
#     demo_cleanup_test.sh DEMO-SCRIPT BIN-FOLDER
set -uo pipefail
demo_sh=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
session_empty() { [ -z "$(ps -s "$1" -o pid= 2>/dev/null)" ]; }
descendants() {  # descendants PID: every process below PID, in any session
  local table queue=("$1") pid child
  table=$(ps -e -o pid=,ppid=)
  while [ ${#queue[@]} -gt 0 ]; do
    pid=${queue[0]}; queue=("${queue[@]:1}")
    for child in $(awk -v p="$pid" '$2 == p { print $1 }' <<<"$table"); do
      echo "$child"; queue+=("$child")
    done
  done
}
all_gone() { local pid; for pid in "$@"; do kill -0 "$pid" 2>/dev/null && return 1; done; return 0; }
script_ended() { ! kill -0 "$1" 2>/dev/null; }

run_case() {  # run_case NAME: term, group-term, int or end
  local name=$1 dir="$work/$1"
  local tmp="$dir/tmp" out="$dir/out" script sid lumaro status started
  mkdir -p "$tmp"
  # A background job starts with INT ignored, which a script cannot trap: give it back.
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR --default-signal=INT TMPDIR="$tmp" setsid bash "$demo_sh" "$bin" "$dir/demo" >"$out" 2>&1 &
  script=$!
  if ! wait_for 120 grep -qs '^Lumaro runs (process [0-9]*)' "$out"; then
    echo "$name: Lumaro did not start"; cat "$out"
    kill -TERM -- "-$script" 2>/dev/null
    failed=$((failed + 1)); return
  fi
  sid=$(ps -o sid= -p "$script" | tr -d ' ')
  lumaro=$(sed -n 's/^Lumaro runs (process \([0-9]*\)).*/\1/p' "$out")
  started=$(descendants "$script")
  case "$name" in
    term) kill -TERM "$script" ;;
    group-term) kill -TERM -- "-$script" ;;
    int) kill -INT "$script" ;;
    end) kill -TERM "$lumaro" ;;
  esac
  wait_for 120 script_ended "$script"
  wait "$script"; status=$?
  local problems=()
  case "$name" in
    term | group-term) [ "$status" -eq 143 ] || problems+=("exit status $status, not 143") ;;
    int) [ "$status" -eq 130 ] || problems+=("exit status $status, not 130") ;;
  esac
  if ! wait_for 30 session_empty "$sid"; then
    problems+=("processes left: $(ps -s "$sid" -o pid=,args= | tr '\n' ';')")
    pkill -KILL -s "$sid"
  fi
  # xvfb-run and what it runs have a session of their own.
  if ! wait_for 30 all_gone $started; then
    problems+=("processes left: $(ps -o pid=,args= -p "$(echo $started | tr ' ' ,)" | tr '\n' ';')")
    kill -KILL $started 2>/dev/null
  fi
  [ -z "$(ls -A "$tmp")" ] || problems+=("left in the temporary folder: $(ls -A "$tmp" | tr '\n' ' ')")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "$name: passed"
  else
    echo "$name: FAILED: ${problems[*]}"; cat "$out"
    failed=$((failed + 1))
  fi
}

for name in term group-term int end; do run_case "$name"; done
echo "$((4 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
