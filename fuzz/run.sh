#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them.
#   fuzz/run.sh [seconds [main build folder]]   every target for seconds (60)
#   fuzz/run.sh --ci seconds main-build-folder   the test suite's short run: at
#     most seconds per target, fewer when the targets would take more than
#     about 80 s in all at two at a time
# FUZZ_JOBS limits the build jobs and the targets run at once (default: all processors).
# FUZZ_TARGETS (names, blank-separated) builds and runs those targets only.
# Without a main build folder (build/ of a fresh clone) it is configured as
# ./test.sh does; the main libraries the targets link are built first.
# The targets are built into <main build>/fuzz-targets/ with -O1; the short
# run builds and runs its own in <main build>/fuzz-short/ with -O0.
# A crash, leak, undefined behaviour or an input slower than 5 s (10 s with
# --ci) fails the run; the input is kept under <targets>/crashes/<target>/.
# New corpus entries go to <targets>/corpus/<target>/; the seeds
# under fuzz/corpus/ are only read. The targets' standard output (the parsers'
# debug lines on bad input, gigabytes in a long run) is discarded; the
# sanitizers and libFuzzer write to standard error, which goes to <target>.log.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ci=0
if [ "${1:-}" = "--ci" ]; then ci=1; shift; fi
seconds="${1:-60}"
if [ -n "${2:-}" ]; then
  main_build="$(cd "$2" 2>/dev/null && pwd)" || { echo "no main build folder $2"; exit 1; }
else
  main_build="$(cd "$here/.." && pwd)/build"
fi
# Each folder keeps its own optimisation: a folder is never configured with
# the other's, which would rebuild every target twice a round.
if [ $ci = 1 ]; then
  out="$main_build/fuzz-short" optimize=-O0
else
  out="$main_build/fuzz-targets" optimize=-O1
fi
# What the targets link from the main build.
mapfile -t main_targets < <(grep -E '^[A-Za-z]' "$here/main_targets.txt")

skip() { echo "fuzz runs skipped: $*"; exit 77; }
command -v clang++ >/dev/null || skip "clang++ not found (install the Debian packages clang and libclang-rt-dev)"
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null ||
  skip "clang++ cannot link libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer (install libclang-rt-dev)"

jobs=2
[ $ci = 1 ] || jobs="${FUZZ_JOBS:-$(nproc)}"
# The short run builds with every processor and runs two targets at a time.
build_jobs=$jobs
[ $ci = 1 ] && build_jobs="$(nproc)"
# The suite's short run comes after a whole build.
if [ $ci = 0 ]; then
  if [ ! -f "$main_build/build.ninja" ]; then
    cmake -S "$here/.." -B "$main_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_DEBUG_INFO=OFF \
      > "$main_build.configure.log" 2>&1 || { cat "$main_build.configure.log"; exit 1; }
  fi
  cmake --build "$main_build" -j "$jobs" --target "${main_targets[@]}" || exit 1
fi
if [ ! -f "$out/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None "${launcher[@]}" -DFUZZ_OPTIMIZE=$optimize \
    -DHALCYRA_BUILD="$main_build" > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
elif ! grep -qx "FUZZ_OPTIMIZE:STRING=$optimize" "$out/CMakeCache.txt"; then
  # A folder an older build configured with other flags.
  cmake -S "$here" -B "$out" -DFUZZ_OPTIMIZE=$optimize > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
fi
# An input that grows a cache is followed by a leak check over the whole heap,
# which takes more than a second on a busy machine; the suite's short run
# looks for crashes only.
timeout=5
[ $ci = 1 ] && timeout=10
only=()
for t in ${FUZZ_TARGETS:-}; do only+=("${t}_fuzz"); done
if [ ${#only[@]} -gt 0 ]; then
  cmake --build "$out" -j "$build_jobs" --target "${only[@]}" || exit 1
else
  cmake --build "$out" -j "$build_jobs" || exit 1
fi

targets=()
for t in "$out"/*_fuzz; do
  [ -x "$t" ] || continue
  name="$(basename "$t" _fuzz)"
  if [ ${#only[@]} -gt 0 ] && [[ " ${FUZZ_TARGETS} " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done
if [ $ci = 1 ] && [ ${#targets[@]} -gt 0 ]; then
  # A target spends about a second more than its time starting and ending.
  share=$(( 80 * jobs / ${#targets[@]} - 1 ))
  [ $share -lt 1 ] && share=1
  [ $share -lt "$seconds" ] && seconds=$share
  echo "${#targets[@]} targets, $seconds s each"
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp"
failed=()
run_one() {
  local t="$1" corpus="$out/corpus/$1" crashes="$out/crashes/$1"
  mkdir -p "$corpus" "$crashes"
  local dict=()
  [ -f "$here/dict/$t.dict" ] && dict=(-dict="$here/dict/$t.dict")
  "$out/${t}_fuzz" "$corpus" "$here/corpus/$t" "${dict[@]}" -max_total_time="$seconds" -timeout="$timeout" \
    -rss_limit_mb=2048 -max_len=65536 -close_fd_mask=1 -artifact_prefix="$crashes/" -print_final_stats=1 > "$out/$t.log" 2>&1
}
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  # As many at a time as there are jobs (two in the test suite).
  if [ $(( ${#pids[@]} % jobs )) = 0 ]; then wait "${pids[@]: -jobs}"; fi
done
status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  wait "${pids[$i]}" 2>/dev/null
  if grep -aq "^Done " "$out/$t.log" && ! grep -aqE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$out/$t.log"; then
    echo "ok   $t: $(grep -aoE '#[0-9]+[[:space:]]+DONE.*' "$out/$t.log" | tail -1)"
  else
    echo "FAIL $t (log $out/$t.log, inputs $out/crashes/$t/)"
    tail -40 "$out/$t.log"
    status=1
  fi
done
exit $status
