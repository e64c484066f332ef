#!/usr/bin/env bash
# Sets up a fresh machine, builds a release and starts a program: ./run.sh [NAME] [args]
# with NAME vendrix (the default), mgraph2, mrvmap or demtiler.
set -euo pipefail
cd "$(dirname "$0")"
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
scripts/setup.sh build
build=${VX_RUN_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=OFF >/dev/null
program=vendrix
case "${1:-}" in vendrix|mgraph2|mrvmap|demtiler) program=$1; shift ;; esac
cmake --build "$build" --target "$program"
exec "$build/bin/$program" "$@"
