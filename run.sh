#!/usr/bin/env bash
# Sets up a fresh machine, builds a release and starts Vendrix.
set -euo pipefail
cd "$(dirname "$0")"
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
scripts/setup.sh build
build=${VX_RUN_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=OFF >/dev/null
cmake --build "$build" --target vendrix
exec "$build/bin/vendrix" "$@"
