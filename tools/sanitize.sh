#!/usr/bin/env bash
# Builds the unit tests with a sanitizer and runs them through ctest.
#   tools/sanitize.sh thread  [ctest arguments]   ThreadSanitizer, in build/tsan
#   tools/sanitize.sh address [ctest arguments]   AddressSanitizer and
#                                                 UndefinedBehaviorSanitizer, in build/asan
#   tools/sanitize.sh thread --ci                 the threaded libraries' tests
#                                                 only (tools/tsan_ci.txt), in build/tsan-ci,
#                                                 as CI runs them
# SANITIZE_JOBS sets the build jobs and the tests run at once (default: all
# processors). A report fails its test; the suppressions (third-party code
# only) are in tools/sanitizers/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-}"
case "$kind" in
  thread) folder=tsan ;;
  address) folder=asan ;;
  *) echo "usage: tools/sanitize.sh thread|address [--ci] [ctest arguments]" >&2; exit 2 ;;
esac
shift
ci=0
if [ "${1:-}" = "--ci" ]; then
  [ "$kind" = thread ] || { echo "--ci is the ThreadSanitizer subset" >&2; exit 2; }
  ci=1
  shift
fi
jobs="${SANITIZE_JOBS:-$(nproc)}"
subset=()
if [ $ci = 1 ]; then
  folder=tsan-ci
  # Its test programs are built from the sources listed only.
  subset=(-DHALCYRA_TEST_SUBSET="$root/tools/tsan_ci.txt")
fi
build="$root/build/$folder"
supp="$root/tools/sanitizers"

if [ ! -f "$build/build.ninja" ]; then
  mkdir -p "$root/build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_DEBUG_INFO=OFF \
    -DHALCYRA_SANITIZE="$kind" "${subset[@]}" > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
fi

filter=()
if [ $ci = 1 ]; then
  # Lines of tools/tsan_ci.txt: a test program, then its sources. The tests
  # run are those of the suites these sources define (the other programs'
  # tests are not built here).
  programs=()
  sources=()
  while read -r program files; do
    case "$program" in ''|'#'*) continue ;; esac
    programs+=("$program")
    for file in $files; do sources+=("$root/$file"); done
  done < "$root/tools/tsan_ci.txt"
  cmake --build "$build" -j "$jobs" --target "${programs[@]}"
  suites=$(grep -ohE '^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\w+,' "${sources[@]}" |
           sed -E 's/^[A-Z_]+\((\w+),/\1/' | sort -u | paste -sd'|')
  filter=(-R "(^|/)($suites)\\.")
else
  cmake --build "$build" -j "$jobs"
fi

# A report makes its test fail (ThreadSanitizer's exit code 66 at the end, the
# others at once); ThreadSanitizer keeps a longer history for long tests.
# An allocation beyond what the system gives raises bad_alloc, as without
# the sanitizers (the code's refusals of huge sizes rely on it).
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=4 allocator_may_return_null=1 suppressions=$supp/tsan.supp ${TSAN_OPTIONS:-}"
# The fault signals stay with the project's own handlers, which the tests check.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:allocator_may_return_null=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Leak stacks through libraries built without frame pointers need the slow unwinder.
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900 "${filter[@]}" "$@"
