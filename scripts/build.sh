#!/usr/bin/env bash
# Configures and builds Orvendale into build/: everything (program, tests, web service, benchmarks),
# or only the targets named, e.g. `bash scripts/build.sh orvendale_runtime` for what the program needs
# to run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
