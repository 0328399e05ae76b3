#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs one, or every one in turn,
# for a while (seconds each, default 60):
#   scripts/fuzz.sh catalogue|document|audio_reader|all [seconds]
# Findings (crash-*, leak-*, timeout-*) land in build-fuzz/corpus-NAME/; the status is non-zero
# when a target found one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:?which fuzz target (catalogue, document, audio_reader or all)}"
seconds="${2:-60}"
targets=(catalogue document audio_reader)
[[ "$name" == all ]] || targets=("$name")
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DKORVANE_BUILD_FUZZ=ON \
    -DKORVANE_SANITIZE=address -DKORVANE_BUILD_CONTENT=OFF -DKORVANE_BUILD_BENCH=OFF \
    -DKORVANE_BUILD_GUI=OFF >/dev/null
status=0
for target in "${targets[@]}"; do
    cmake --build "$root/build-fuzz" --target "korvane_${target}_fuzz"
    work="$root/build-fuzz/corpus-$target"
    mkdir -p "$work"
    echo "== $target: ${seconds}s"
    "$root/build-fuzz/fuzz/korvane_${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/" "$work" "$root/fuzz/corpus/$target" || status=1
done
exit "$status"
