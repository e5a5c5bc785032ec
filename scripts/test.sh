#!/usr/bin/env bash
# Installs what is missing (both sets of scripts/install-deps.sh), builds everything and
# runs every test; then builds the
# tests again with AddressSanitizer and UndefinedBehaviorSanitizer and runs them; then
# runs every fuzz target for a short, fixed time (scripts/fuzz-long.sh runs them longer).
# It also lists the programs' file calls that bypass the guarded layer
# (scripts/guarded-files-check.sh) and fails at the end when one says not why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

# Every file the programs make, write or remove goes through the guarded layer: a direct
# call without its reason fails the run, after the tests have run all the same.
guarded=0
bash scripts/guarded-files-check.sh || guarded=$?

# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# Qt makes /tmp/runtime-root for a process without a runtime folder and leaves it there:
# the tests get a folder of their own in the build folder instead.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$PWD/build/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
# Every target, the office and ODBC ones included: a missing office SDK or unixODBC stops
# the configure.
all=(-DLUMARO_BUILD_TESTS=ON -DLUMARO_REQUIRE_OFFICE=ON -DLUMARO_REQUIRE_ODBC=ON -DLUMARO_EXCLUDE=)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARO_BUILD_BENCH=ON "${all[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

if [ "${LUMARO_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMARO_SANITIZE=ON "${all[@]}"
  cmake --build build-asan -j "$jobs"
  # halt_on_error makes any sanitizer report fail its test.
  ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600
fi

if [ "${LUMARO_SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh 20
fi
exit "$guarded"
