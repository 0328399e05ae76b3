#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [cmake options...]
# KORVANE_BUILD_TARGET=NAME builds only that target (and what it needs).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; shift
# Paths relative to the checkout and no working folder in the hash: every clone and build folder
# of the same sources shares ccache's results (the CI machine keeps the cache between runs).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
cmake --build "$root/$dir" -j"$(nproc)" ${KORVANE_BUILD_TARGET:+--target "$KORVANE_BUILD_TARGET"}
