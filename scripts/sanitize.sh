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

# The walk and row building, the search controller, the model's intake and background sort, the
# filter's parallel scan, the settings file written from several threads, the update check and
# feedback workers, and the web service's event loop and workers (the tests start the service of
# the same tree, so it runs under ThreadSanitizer too).
THREADED_TESTS=(tst_search_core tst_walkparts tst_search_sort tst_search_window tst_namefilter tst_resultfilter
  tst_filter_window tst_inifile tst_updatecheck tst_online tst_feedback tst_service)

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
