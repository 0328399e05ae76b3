#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs one for a while:
#   scripts/fuzz.sh catalogue [seconds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:?which fuzz target (e.g. catalogue)}"
seconds="${2:-60}"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DKORVANE_BUILD_FUZZ=ON \
    -DKORVANE_SANITIZE=address -DKORVANE_BUILD_CONTENT=OFF -DKORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" --target "korvane_${name}_fuzz"
work="$root/build-fuzz/corpus-$name"
mkdir -p "$work"
"$root/build-fuzz/fuzz/korvane_${name}_fuzz" -max_total_time="$seconds" -artifact_prefix="$work/" "$work" \
    "$root/fuzz/corpus/$name"
