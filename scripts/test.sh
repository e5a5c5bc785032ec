#!/usr/bin/env bash
# Installs what is missing (both sets of scripts/install-deps.sh), then runs every stage
# and sums up their verdicts:
#   build             configures and builds every target (build)
#   guarded files     the programs' file calls that bypass the guarded layer
#                     (scripts/guarded-files-check.sh, which reads the build's objects)
#   tests             every test of that build
#   sanitizer build   the tests again with AddressSanitizer and UndefinedBehaviorSanitizer
#   sanitizer tests   (build-asan)
#   fuzz              every fuzz target over its seed corpus and a fixed number of
#                     mutations from a fixed seed (scripts/fuzz.sh; build-fuzz)
# A stage runs even when an earlier one failed; only a stage whose build failed is left
# out, and counts as failed. At the end one line per stage says "passed", "skipped" or
# "failed" with the failing tests or fuzz targets; the exit status is 1 when any failed.
#   LUMARO_SKIP_SANITIZERS=1   leaves out the sanitizer build and its tests
#   LUMARO_SKIP_FUZZ=1         leaves out the fuzz step
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

stages=()
verdicts=()
failed=0
# verdict STAGE TEXT: notes a stage's verdict for the summary.
verdict() {
  stages+=("$1")
  verdicts+=("$2")
  case $2 in passed | skipped*) ;; *) failed=1 ;; esac
}
# The tests CTest counted as failed in the last run in the build folder, on one line.
failed_tests() {
  local log=$1/Testing/Temporary/LastTestsFailed.log
  [ -f "$log" ] && cut -d: -f2- "$log" | paste -sd' ' -
}
# run_tests NAME FOLDER CTEST-ARGUMENTS...: the tests of a build as one stage.
run_tests() {
  local name=$1 dir=$2
  shift 2
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  if ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@"; then
    verdict "$name" passed
  else
    local names
    names=$(failed_tests "$dir")
    verdict "$name" "failed: ${names:-ctest ended without naming a test}"
  fi
}

echo "== packages"
if bash scripts/install-deps.sh test; then
  verdict packages passed
else
  verdict packages "failed: see the output above"
fi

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

echo "== build"
if cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARO_BUILD_BENCH=ON "${all[@]}" &&
   cmake --build build -j "$jobs"; then
  verdict build passed
  # Every file the programs make, write or remove goes through the guarded layer: a
  # direct call without its reason fails the stage.
  echo "== guarded files"
  if bash scripts/guarded-files-check.sh build; then
    verdict "guarded files" passed
  else
    verdict "guarded files" "failed: a direct file call says not why (listed above)"
  fi
  echo "== tests"
  run_tests tests build --timeout 300
else
  verdict build failed
  verdict "guarded files" "failed: not run, the build failed"
  verdict tests "failed: not run, the build failed"
fi

if [ "${LUMARO_SKIP_SANITIZERS:-0}" = 1 ]; then
  verdict "sanitizer build" "skipped (LUMARO_SKIP_SANITIZERS=1)"
  verdict "sanitizer tests" "skipped (LUMARO_SKIP_SANITIZERS=1)"
else
  echo "== sanitizer build"
  if cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMARO_SANITIZE=ON "${all[@]}" &&
     cmake --build build-asan -j "$jobs"; then
    verdict "sanitizer build" passed
    echo "== sanitizer tests"
    # halt_on_error makes any sanitizer report fail its test.
    ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      run_tests "sanitizer tests" build-asan --timeout 600
  else
    verdict "sanitizer build" failed
    verdict "sanitizer tests" "failed: not run, the build failed"
  fi
fi

if [ "${LUMARO_SKIP_FUZZ:-0}" = 1 ]; then
  verdict fuzz "skipped (LUMARO_SKIP_FUZZ=1)"
else
  echo "== fuzz"
  # scripts/fuzz.sh ends with the line "fuzz: passed" or "fuzz: failed: ...".
  mkdir -p build
  if bash scripts/fuzz.sh 2>&1 | tee build/fuzz-step.log; then
    verdict fuzz passed
  else
    line=$(grep '^fuzz: failed' build/fuzz-step.log | tail -1)
    line=${line#fuzz: }
    verdict fuzz "${line:-failed: see the output above}"
  fi
fi

echo
echo "== summary"
for i in "${!stages[@]}"; do
  printf '%-16s %s\n' "${stages[i]}:" "${verdicts[i]}"
done
exit "$failed"
