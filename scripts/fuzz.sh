#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz as libFuzzer programs with clang (cmake/Fuzz.cmake)
# and runs each a few seconds over its seed corpus; a crash, a sanitizer report, a leak or
# a failed check of a target fails the run and keeps the input that did it.
# Usage: scripts/fuzz.sh [seconds per target]   (default 5; VX_FUZZ_BUILD_DIR, VX_FUZZ_JOBS)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-5}
build=${VX_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${VX_FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_FUZZ=ON -DVX_WITH_QT=OFF -DVX_TESTS=OFF -DVX_BENCH=OFF >/dev/null
cmake --build "$build"

# The seed folders of each target, as its test runs them (none: the target starts empty).
f=tests/fixtures
declare -A seeds=(
  [ChartCaption]="$f/fuzz/ChartCaption" [ClusterEngine]="$f/fuzz/ClusterEngine" [DTConv]="$f/fuzz/demtiler" [Euclid]="$f/fuzz/Euclid"
  [HAMorvanta4]="$f/fuzz/HAMorvanta4" [HPMain4]="$f/fuzz/HPMain4" [HDCmd]="$f/fuzz/HDCmd"
  [HDFrRW2]="$f/forms" [HDIndx3]="$f/index" [HDPrgComp]="$f/fuzz/HDPrgComp"
  [HDSelect3]="$f/fuzz/HDSelect3" [HDSfld2]="$f/fuzz/HDSfld2" [HDUSE]="$f/fuzz/HDUSE"
  [HPRestore2]="$f/fuzz/HPRestore2" [HPSearch3]="$f/fuzz/HPSearch3" [HSRtf]="$f/fuzz/HSRtf"
  [HSlzw1]="$f/lzw/fuzz" [HWGraph]="$f/pictures/fuzz" [HWTEdit2]="$f/fuzz/HWTEdit2"
  [MapConfig]="$f/fuzz/MapConfig" [MapData]="$f/fuzz/MapData" [MapScript]="$f/fuzz/MapScript"
  [MapVectors]="$f/fuzz/MapVectors"
  [MvqTable3]="$f/fuzz/MvqTable3" [NPScan]="$f/npscan" [PBar3]="$f/fuzz/PBar3" [PCorr]="$f/fuzz/PCorr"
  [PCurve4]="$f/fuzz/PCurve4" [PDbs]="$f/fuzz/PDbs" [PDia2]="$f/fuzz/PDia2" [PFactor]="$f/fuzz/PFactor"
  [PFig]="$f/fuzz/PFig" [PGeo]="$f/fuzz/PGeo" [PPoly2]="$f/fuzz/PPoly2" [PVec2]="$f/fuzz/PVec2"
  [SvgConvert]="$f/fuzz/SvgConvert" [VxMetafile]="$f/metafiles/fuzz" [VxPicture]="$f/pictures/fuzz"
  [WDM20W2]="$f/textout/fuzz" [WmfList]="$f/fuzz/WmfList" [hdapp4text]="$f/fuzz/hdapp4text"
)

out=$root/$build/runs
rm -rf "$out" && mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TMPDIR=$out/tmp
mkdir -p "$TMPDIR"

run_one() {  # target name; its log and any input that failed stay in $out/<name>
  local n=$1 dir=$out/$1
  mkdir -p "$dir/corpus"
  local seedDirs=()
  for s in ${seeds[$n]:-}; do [ -d "$root/$s" ] && seedDirs+=("$root/$s"); done
  # New inputs go to the scratch corpus first, never into the seed folders.
  if "$root/$build/bin/fuzz_${n}_fuzz" -seed=1 -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
       -artifact_prefix="$dir/" -print_final_stats=1 "$dir/corpus" "${seedDirs[@]}" >"$dir/log" 2>&1; then
    echo "fuzz $n: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || echo '?') runs"
  else
    echo "fuzz $n FAILED; its log: $dir/log"
    tail -n 40 "$dir/log"
    return 1
  fi
}
export -f run_one
export root build out seconds
export SEEDS_DECL="$(declare -p seeds)"

for src in tests/fuzz/*_fuzz.cpp; do basename "$src" _fuzz.cpp; done |
  xargs -P "$jobs" -I{} bash -c 'eval "$SEEDS_DECL"; run_one "$1"' _ {}
echo "Every fuzz target ran $seconds s over its seeds without a finding."
