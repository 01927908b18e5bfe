#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each kind in a build tree of its own (see
# scripts/checktrees.sh for the trees and the run-time options):
#   address  every test program, and the programs they start, under AddressSanitizer +
#            UndefinedBehaviorSanitizer with leak checking (build-asan)
#   thread   the programs that run threads under ThreadSanitizer (build-tsan)
# The first report ends its program and fails this script, with the report's stack in the output:
# a test program's own report fails its test; a report of a program a test started (the web
# service, the reader program) is found in the tests' output or the report folder afterwards.
# Run it beside a PostgreSQL server (scripts/with-postgres.sh) to test the service on both engines.
# usage: bash scripts/sanitize.sh [address|thread]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checktrees.sh

# The programs that run threads of our own: the walk and row building (also on a share whose
# requests wait or stop answering, with helpers left behind), the search controller, the model's
# intake and background sort, the filter's parallel scan (list and window), the settings file written
# from several threads, the update check's worker, the content reader pool and the preview's reader.
THREADED_TESTS=(tst_walkparts tst_slowwalk tst_search_core tst_search_sort tst_search_window tst_namefilter
  tst_resultfilter tst_filter_window tst_inifile tst_updatecheck tst_content_pool tst_content_preview)
# The tests that start the web service. Under ThreadSanitizer the service is what runs threads (its
# event loop, the library's worker pool, the database writer, the watchdog): these tests run from
# the uninstrumented tree (build/) against build-tsan's service. QProcess starts a child with a raw
# clone system call (CLONE_VM | CLONE_VFORK | CLONE_PIDFD: the child runs in the parent's memory
# until it execs), which ThreadSanitizer's fork handling never sees, and an instrumented test
# program then dies in the runtime's own check.
SERVICE_TESTS=(tst_service tst_online tst_feedback tst_updatenotice)
# Not under AddressSanitizer: the content reader pool's test starts the reader program of the same
# tree, and AddressSanitizer's runtime needs system calls (a pipe to probe memory, among others)
# that the reader's sandbox forbids by design, so every instrumented reader is stopped. The readers
# themselves run under AddressSanitizer in tst_content_readers, tst_legacyreaders and the fuzz
# targets; the pool runs under ThreadSanitizer. The window's content search test starts the same
# readers through the pool, the preview's test its own reader and the formats' test the reader for
# each format: they are left out for the same reason.
ADDRESS_SKIPPED=(tst_content_pool tst_search_content tst_content_preview tst_content_formats)

# Every sanitizer report in a test run's output and in the report folder, with its stack; false
# when there is none.
print_reports() { # build tree, report folder
  local found=1
  if grep -qE 'Sanitizer|runtime error:' "$1/Testing/Temporary/LastTest.log" 2>/dev/null; then
    awk '/^[0-9]+\/[0-9]+ Testing: / { test = $0 }
         /(ERROR|WARNING): [A-Za-z]+Sanitizer|runtime error:|Sanitizer CHECK failed/ { if (!on) print "== in " test; on = 1 }
         on { print }
         /^SUMMARY: [A-Za-z]+Sanitizer/ { on = 0 }' "$1/Testing/Temporary/LastTest.log" | grep . && found=0
  fi
  for report in "$2"/*; do
    [ -e "$report" ] || continue
    echo "== $report"
    cat "$report"
    found=0
  done
  return $found
}

# Runs the tests named (all when none) in a tree; fails on a failed test or on any report.
run_tests() { # build tree, report folder, ctest arguments...
  local tree=$1 reports=$2 status=0
  shift 2
  rm -rf "$reports"
  mkdir -p "$reports"
  (cd "$tree" && ctest --output-on-failure -j 2 "$@") || status=1
  if print_reports "$tree" "$reports" >&2; then
    echo "Sanitizer reports above (tree $tree)" >&2
    status=1
  fi
  return $status
}

only() { echo "^($(IFS='|'; echo "$*"))\$"; }

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)
failed=0
for kind in "${kinds[@]}"; do
  configure_check_tree "$kind"
  export_sanitizer_options
  reports="$(pwd)/$CHECK_TREE/sanitizer-reports"
  start=$SECONDS
  if [ "$kind" = thread ]; then
    cmake --build "$CHECK_TREE" -j "$(nproc)" --target "${THREADED_TESTS[@]}" orvendale-service orvendale-extract
    BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh "${SERVICE_TESTS[@]}"
    built=$SECONDS
    run_tests "$CHECK_TREE" "$reports/threads" -R "$(only "${THREADED_TESTS[@]}")" || failed=1
    # The service's reports go to files: the tests read its standard error themselves.
    TSAN_OPTIONS="$TSAN_OPTIONS:log_path=$reports/service/report" ORVENDALE_TEST_SERVICE="$(pwd)/$CHECK_TREE/bin/orvendale-service" \
      run_tests "${BUILD_DIR:-build}" "$reports/service" -R "$(only "${SERVICE_TESTS[@]}")" || failed=1
  else
    cmake --build "$CHECK_TREE" -j "$(nproc)" --target orvendale_tests
    built=$SECONDS
    run_tests "$CHECK_TREE" "$reports/tests" -E "$(only "${SERVICE_TESTS[@]}" "${ADDRESS_SKIPPED[@]}")" || failed=1
    # The service's reports go to files: the tests read its standard error themselves.
    ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/service/report" UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$reports/service/report" \
      run_tests "$CHECK_TREE" "$reports/service" -R "$(only "${SERVICE_TESTS[@]}")" || failed=1
  fi
  echo "Sanitizer tree '$kind': built in $((built - start)) s, tests ran in $((SECONDS - built)) s"
done
exit $failed
