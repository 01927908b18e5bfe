#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each kind in a build tree of its own (see
# scripts/checktrees.sh for the trees and the run-time options):
#   address  every test program under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)
#   thread   the programs that run threads under ThreadSanitizer (build-tsan)
# The first report ends its program: the test fails with the report's stack in its output, and so
# does this script.
# usage: bash scripts/sanitize.sh [address|thread]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checktrees.sh

# The threaded programs that run clean under ThreadSanitizer with Debian's clang 14 and Qt 6.4: the
# walk's parts, the model's background sort, the filter's parallel scan, the settings file written
# from several threads and the update check's worker.
# Not yet in this list: tst_search_core, tst_search_window and tst_filter_window (reports about
# memory Qt's thread pool and QThread hand over inside Qt, not yet sorted into Qt's and ours), and
# tst_service, tst_online and tst_feedback (they start the web service through QProcess, and the
# way Qt starts a child trips ThreadSanitizer's own check, "tsan_rtl.cpp:234").
THREADED_TESTS=(tst_walkparts tst_search_sort tst_namefilter tst_resultfilter tst_inifile tst_updatecheck)

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)
for kind in "${kinds[@]}"; do
  configure_check_tree "$kind"
  export_sanitizer_options
  start=$SECONDS
  if [ "$kind" = thread ]; then
    cmake --build "$CHECK_TREE" -j "$(nproc)" --target "${THREADED_TESTS[@]}" orvendale-service
    only=(-R "^($(IFS='|'; echo "${THREADED_TESTS[*]}"))\$")
  else
    cmake --build "$CHECK_TREE" -j "$(nproc)"
    only=()
  fi
  built=$SECONDS
  (cd "$CHECK_TREE" && ctest --output-on-failure -j 2 "${only[@]}")
  echo "Sanitizer tree '$kind': built in $((built - start)) s, tests ran in $((SECONDS - built)) s"
done
