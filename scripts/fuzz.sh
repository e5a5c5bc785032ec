#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each for a fixed time.
#     scripts/fuzz.sh [seconds per target, default 20] [target ...]
# New inputs go to a scratch corpus; the seeds in fuzz/corpus stay as they are. A
# finding stops with the target's report and the input under build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true

# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DLUMARO_BUILD_FUZZ=ON -DLUMARO_BUILD_TESTS=OFF -DLUMARO_EXCLUDE= >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# A finding's trace names functions only with LLVM's symbolizer (package llvm-14, which
# clang-14 merely recommends); its versioned name is not on the PATH by itself.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] || symbolizer=$(command -v llvm-symbolizer || true)
symbolize=${symbolizer:+:external_symbolizer_path=$symbolizer}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build-fuzz/findings
status=0
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  log="build-fuzz/findings/$target.log"
  if ASAN_OPTIONS=detect_leaks=0$symbolize UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1$symbolize \
     "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
       "$scratch/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "$target: $(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*') executions in ${seconds}s, no finding"
  else
    echo "$target: FINDING (see $log)"
    grep -E 'fuzz check failed|ERROR|SUMMARY' "$log" | head -5 || true
    status=1
  fi
done
exit $status
