#!/usr/bin/env bash
# Sets everything up, builds from scratch, checks the formatting and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
(cd "${BUILD_DIR:-build}" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2)
bash scripts/format.sh --check
