#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (in the AddressSanitizer + UBSan tree, build-asan) and runs
# each for SECONDS (default 20), starting from its committed seeds in fuzz/corpus/TARGET/. An input
# that crashes, trips a sanitizer or a target's check, runs longer than 10 s or takes more than
# 1 GiB fails the run; libFuzzer saves it as build-asan/fuzz/findings/TARGET/crash-* (or timeout-*,
# oom-*). Inputs that reach new code collect in build-asan/fuzz/work/TARGET/.
# usage: bash scripts/fuzz.sh [TARGET|all] [SECONDS]      e.g.  bash scripts/fuzz.sh inifile 600
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checktrees.sh
which=${1:-all}
seconds=${2:-20}

if [ "$which" = all ]; then
  mapfile -t targets < <(ls fuzz/corpus)
else
  targets=("$which")
fi
configure_check_tree address
export_sanitizer_options
cmake --build "$CHECK_TREE" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

failed=()
for t in "${targets[@]}"; do
  work="$CHECK_TREE/fuzz/work/$t" findings="$CHECK_TREE/fuzz/findings/$t"
  mkdir -p "$work" "$findings"
  echo "== fuzz_$t for $seconds s"
  if ! "$CHECK_TREE/fuzz/fuzz_$t" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=1024 -artifact_prefix="$findings/" -print_final_stats=1 2>"$findings/log.txt"; then
    tail -n 60 "$findings/log.txt" >&2
    failed+=("$t")
  fi
  grep -E "^(stat::number_of_executed_runs|stat::new_units_added|Done)" "$findings/log.txt" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in $CHECK_TREE/fuzz/findings/)" >&2
  exit 1
fi
echo "Fuzzing: ${#targets[@]} targets ran $seconds s each without a finding"
