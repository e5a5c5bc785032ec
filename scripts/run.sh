#!/usr/bin/env bash
# Installs what building and running Lumaro needs and is missing, builds Lumaro and the
# controller simulator, and starts the demo (scripts/demo.sh): two simulated buses with
# five stations and Lumaro on them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run

# A first configure leaves the tests out (their packages come with scripts/test.sh); a
# build folder configured before keeps its settings.
options=()
[ -f build/CMakeCache.txt ] || options=(-DLUMARO_BUILD_TESTS=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARO_EXCLUDE= "${options[@]}"
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per core.
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target Lumaro ctrlsim lumaro-demo-setup

exec bash scripts/demo.sh build/bin "$PWD/build/demo"
