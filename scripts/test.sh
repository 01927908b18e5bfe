#!/usr/bin/env bash
# Sets everything up, builds from scratch, runs every test, runs every fuzz target for a short while,
# checks the formatting and checks the Debian packages (built, installed with apt, the installed
# service asked for an update check, purged). The sanitizer trees: scripts/sanitize.sh (README).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
# The service's tests run on SQLite and on a throw-away PostgreSQL server.
bash scripts/with-postgres.sh bash -c 'cd "${BUILD_DIR:-build}" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2'
bash scripts/fuzz.sh all 20
bash scripts/format.sh --check
bash scripts/check-packages.sh
