#!/usr/bin/env bash
# Sets everything up, builds from scratch, runs every test, runs every fuzz target for a short while,
# checks the formatting and checks the Debian packages (built, installed with apt, the installed
# service asked for an update check, purged); then runs the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the threaded programs under ThreadSanitizer
# (scripts/sanitize.sh). Each stage's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

times=()
stage() { # name, command...
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$(printf '%-22s %5d s' "$name" $((SECONDS - start)))")
}

stage setup bash scripts/setup.sh
stage build bash scripts/build.sh
# The service's tests run on SQLite and on a throw-away PostgreSQL server.
stage tests bash scripts/with-postgres.sh bash -c 'cd "${BUILD_DIR:-build}" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2'
stage fuzzing bash scripts/fuzz.sh all 20
stage formatting bash scripts/format.sh --check
stage packages bash scripts/check-packages.sh
# The fuzz targets' tree (build-asan) already holds most of what the address tree needs.
stage "address sanitizer" bash scripts/with-postgres.sh bash scripts/sanitize.sh address
stage "thread sanitizer" bash scripts/with-postgres.sh bash scripts/sanitize.sh thread
printf 'Stage times:\n'
printf '  %s\n' "${times[@]}"
echo "  total                  $SECONDS s"
