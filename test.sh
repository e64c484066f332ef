#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with the sanitizers, runs every test, then
# every fuzz target a few seconds (scripts/fuzz.sh; VX_FUZZ_SECONDS sets how long).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
scripts/setup.sh test
build=${VX_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/qpa/screen-1600x1200.json"
# Each run gets its own temporary folder, emptied first.
case "$build" in /*) export TMPDIR="$build/tmp" ;; *) export TMPDIR="$PWD/$build/tmp" ;; esac
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
cd "$build"
# Every phase runs even when an earlier one failed; the end names each failed phase and its log.
failed_phases=()
if ! ctest --output-on-failure -j"$(nproc)" "$@"; then
  failed_phases+=("ctest (every test alone): its log $PWD/Testing/Temporary/LastTest.log; the failed rows above")
fi
# Each test binary also runs whole once (all its tests in one process): a test that leaves
# a hook, setting or folder changed, or leaks, fails here even when it passes alone.
pids=() names=()
for t in bin/test_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  "$t" --gtest_brief=1 >"$TMPDIR/whole_$name.log" 2>&1 &
  pids+=("$!") names+=("$name")
done
whole_failed=()
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "${names[$i]} fails when run whole; its log: $TMPDIR/whole_${names[$i]}.log"
    tail -n 60 "$TMPDIR/whole_${names[$i]}.log"
    whole_failed+=("${names[$i]}: $TMPDIR/whole_${names[$i]}.log")
  fi
done
if [ ${#whole_failed[@]} = 0 ]; then
  echo "Every test binary passes when run whole."
else
  for w in "${whole_failed[@]}"; do failed_phases+=("test binary run whole, $w"); done
fi
# The fuzz targets as libFuzzer programs (clang), each a few seconds over its seeds.
cd "$root"
if ! scripts/fuzz.sh "${VX_FUZZ_SECONDS:-5}"; then
  failed_phases+=("fuzz targets (scripts/fuzz.sh): their logs in ${VX_FUZZ_BUILD_DIR:-build/fuzz}/runs/<target>/log")
fi
if [ ${#failed_phases[@]} -gt 0 ]; then
  echo
  echo "Failed phases:"
  for f in "${failed_phases[@]}"; do echo "  - $f"; done
  exit 1
fi
echo "Every phase passed: ctest, every test binary whole, every fuzz target."
