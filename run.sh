#!/usr/bin/env bash
# Sets up a fresh machine, builds a release and starts a program: ./run.sh [NAME] [args]
# with NAME vendrix (the default), mgraph2, mrvmap or demtiler. The program starts in the
# working folder (<documents>/Vendrix), never in the checkout; file arguments are taken
# from the folder run.sh was called in.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
checkout=$PWD
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
scripts/setup.sh build
build=${VX_RUN_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=OFF >/dev/null
program=vendrix
case "${1:-}" in vendrix|mgraph2|mrvmap|demtiler) program=$1; shift ;; esac
targets=("$program")
# Vendrix's documentation page opens the manuals as PDF files; made once, again only when a
# manual changes.
if [ "$program" = vendrix ] && cmake --build "$build" --target help | grep -qE '(^|/)vx_manuals:'; then
  targets+=(vx_manuals)
fi
cmake --build "$build" --target "${targets[@]}"
case "$build" in /*) bin=$build/bin ;; *) bin=$checkout/$build/bin ;; esac
cd "$caller"
exec "$checkout/scripts/start_program.sh" "$bin/$program" "$@"
