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
ctest --output-on-failure -j"$(nproc)" "$@"
# Each test binary also runs whole once (all its tests in one process): a test that leaves
# a hook, setting or folder changed, or leaks, fails here even when it passes alone.
pids=() names=()
for t in bin/test_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  "$t" --gtest_brief=1 >"$TMPDIR/whole_$name.log" 2>&1 &
  pids+=("$!") names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "${names[$i]} fails when run whole; its log: $TMPDIR/whole_${names[$i]}.log"
    tail -n 60 "$TMPDIR/whole_${names[$i]}.log"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "Every test binary passes when run whole."
# The fuzz targets as libFuzzer programs (clang), each a few seconds over its seeds.
cd "$root"
if ! scripts/fuzz.sh "${VX_FUZZ_SECONDS:-5}"; then
  echo "A fuzz target failed (scripts/fuzz.sh)."
  failed=1
fi
exit "$failed"
