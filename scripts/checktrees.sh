# Sourced by sanitize.sh and fuzz.sh: configures the checking build trees the same way for both.
#   build-asan: clang, AddressSanitizer + UndefinedBehaviorSanitizer, libFuzzer coverage and the fuzz
#               targets (one tree serves both: the fuzz targets need the same instrumentation);
#   build-tsan: clang, ThreadSanitizer.
# -O1 -g keeps the trees quick to build and the stacks readable; no benchmarks.

configure_check_tree() { # kind: address | thread
  local kind=$1 dir sanitize fuzz
  case "$kind" in
    address) dir=${ASAN_BUILD_DIR:-build-asan} sanitize=address,undefined fuzz=ON ;;
    thread) dir=${TSAN_BUILD_DIR:-build-tsan} sanitize=thread fuzz=OFF ;;
    *) echo "unknown sanitizer tree: $kind (address or thread)" >&2; return 2 ;;
  esac
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g" \
    -DORVENDALE_SANITIZE=$sanitize -DORVENDALE_FUZZ=$fuzz -DORVENDALE_BENCHMARKS=OFF >/dev/null
  CHECK_TREE=$dir
}

# The sanitizers' run-time options: the first report ends the program with a non-zero status and its
# stack; suppressions (each with its reason) cover only faults inside system libraries.
export_sanitizer_options() {
  local supp
  supp="$(pwd)/scripts/sanitizers"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
  export QT_QPA_PLATFORM=offscreen
}
