#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each over its seed corpus
# in fuzz/corpus/<target> and then mutations of it from a fixed seed, 20,000 runs in all:
# one process, no time limit, the seed files in a fixed order, the process's address
# layout fixed, so the same code gives the same verdict on any machine, busy or not.
# CI's step (scripts/test.sh).
#     scripts/fuzz.sh [target ...]
# scripts/fuzz-long.sh explores with random seeds for minutes:
#     scripts/fuzz.sh --explore SECONDS [target ...]
# New inputs go to build-fuzz/new-inputs/<target>; the seeds in fuzz/corpus stay as they
# are. A finding prints the target's report and leaves the input under build-fuzz/findings.
# The last line says "fuzz: passed", or "fuzz: failed: " and the targets that failed.
set -euo pipefail
cd "$(dirname "$0")/.."

explore=
if [ "${1:-}" = --explore ]; then
  explore=${2:?"--explore needs the seconds per target"}
  shift 2
fi
# The runs of each target (its seeds first, then mutations of them) and the seed of the
# mutations: a change here changes what CI runs.
runs=20000
seed=1

# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ! cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
       -DLUMARO_BUILD_FUZZ=ON -DLUMARO_BUILD_TESTS=OFF -DLUMARO_EXCLUDE= >/dev/null ||
   ! cmake --build build-fuzz -j "$jobs" --target fuzz_all; then
  echo "fuzz: failed: the fuzz build failed"
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# A finding's trace names functions only with LLVM's symbolizer (package llvm-14, which
# clang-14 merely recommends); its versioned name is not on the PATH by itself.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] || symbolizer=$(command -v llvm-symbolizer || true)
symbolize=${symbolizer:+:external_symbolizer_path=$symbolizer}

mkdir -p build-fuzz/findings build-fuzz/seed-lists
failed=()
fixed=()
for target in "${targets[@]}"; do
  if [ ! -x "build-fuzz/fuzz/$target" ] || [ ! -d "fuzz/corpus/$target" ]; then
    echo "$target: no such fuzz target (a program in build-fuzz/fuzz and seeds in fuzz/corpus)"
    failed+=("$target")
    continue
  fi
  # libFuzzer writes what it finds new into the first corpus folder it is given.
  new=build-fuzz/new-inputs/$target
  rm -rf "$new"
  mkdir -p "$new"
  log=build-fuzz/findings/$target.log
  # An input runs for milliseconds: one that takes a minute hangs, however busy the machine.
  common=(-timeout=60 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-")
  if [ -n "$explore" ]; then
    # A random seed, for the time given, the seed corpus read as a folder.
    what="for ${explore}s from a random seed"
    options=(-max_total_time="$explore" "${common[@]}" "$new" "fuzz/corpus/$target")
  else
    # libFuzzer reads a folder in the file system's order, which differs between machines:
    # the seeds go in as a list sorted by name instead. -reload=0: the corpus is never
    # read again during the run.
    list=build-fuzz/seed-lists/$target
    find "fuzz/corpus/$target" -type f | LC_ALL=C sort | paste -sd, - >"$list"
    what="$(tr , '\n' <"$list" | wc -l) seeds, $runs runs from seed $seed"
    options=(-seed="$seed" -runs="$runs" -reload=0 -seed_inputs=@"$list" "${common[@]}" "$new")
    # The values the code compares steer the mutations: addresses among them differ from
    # run to run unless the process's layout is fixed (setarch -R, no address
    # randomization), and so do Qt's hashes unless their seed is (QT_HASH_SEED=0).
    fixed=(setarch "$(uname -m)" -R env QT_HASH_SEED=0)
    if ! "${fixed[@]}" true 2>/dev/null; then
      echo "$target: the address layout cannot be fixed here (setarch -R), so runs may differ"
      fixed=(env QT_HASH_SEED=0)
    fi
  fi
  if ASAN_OPTIONS=detect_leaks=0$symbolize UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1$symbolize \
     "${fixed[@]}" "build-fuzz/fuzz/$target" "${options[@]}" >"$log" 2>&1; then
    echo "$target: $what, no finding ($(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*') executions)"
  else
    echo "$target: FINDING (see $log)"
    grep -E 'fuzz check failed|ERROR|SUMMARY|Test unit written' "$log" | head -6 || true
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: passed"
