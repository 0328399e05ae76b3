#!/usr/bin/env bash
# The real korvane under a virtual X server with a window manager, as a user runs it: time to
# the editor, then the GUI process's CPU while a demo plays (Null back end), in normal mode and
# in edit mode (E), each over a fixed stretch of wall time. Figures only; never a test.
# Usage: bench/app/gui_cpu.sh [BUILD_DIR] [SECONDS] [--idiom phone]
# KORVANE_PERF=FILE also records a sampled profile while it plays; KORVANE_SHOT=FILE.png saves
# a picture of the playing window.
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
shift $(( $# > 2 ? 2 : $# )) || true
extra=("$@")
build=$(cd "$build" && pwd)
korvane="$build/src/app/korvane"
resources="$build/resources"

if [[ "${KORVANE_BENCH_INNER:-}" != 1 ]]; then
    for tool in Xvfb openbox xdotool dbus-run-session playerctl; do
        command -v "$tool" >/dev/null || { echo "needs $tool (scripts/packages.txt)"; exit 1; }
    done
    export KORVANE_BENCH_INNER=1
    exec dbus-run-session -- "$0" "$build" "$seconds" "${extra[@]}"
fi

scratch=$(mktemp -d)
display=":$((90 + RANDOM % 100))"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
pids+=($!)

export KORVANE_RESOURCES_DIR="$resources" KORVANE_LIBRARY_DIR="$scratch/library"
export KORVANE_DOCUMENTS_DIR="$scratch/documents" KORVANE_TEMP_DIR="$scratch/temp"
export KORVANE_CONFIG_DIR="$scratch/config" XDG_STATE_HOME="$scratch/state"
export KORVANE_INSTANCE_ID="bench-$$"
mkdir -p "$scratch/library/Autosave"
cp "$resources/Funk-7a.kvd" "$scratch/library/Autosave/AutoSaved.kvd"

"$korvane" --backend null "${extra[@]}" >"$scratch/out.log" 2>&1 &
pid=$!
pids+=($pid)
for _ in $(seq 1 300); do
    grep -q "editor shown after" "$scratch/out.log" && break
    sleep 0.05
done
shown=$(grep -o "editor shown after [0-9.]* ms" "$scratch/out.log" || echo "editor shown after ? ms")
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
main_ticks() { awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat"; }
hz=$(getconf CLK_TCK)
measure() {
    local label=$1 before after main_before main_after
    before=$(ticks)
    main_before=$(main_ticks)
    sleep "$seconds"
    after=$(ticks)
    main_after=$(main_ticks)
    awk -v a="$after" -v b="$before" -v ma="$main_after" -v mb="$main_before" -v hz="$hz" \
        -v s="$seconds" -v l="$label" 'BEGIN {
            printf "%-28s %5.1f %% of one core (GUI thread %4.1f %%, the rest %4.1f %%)\n", l,
                100 * (a - b) / hz / s, 100 * (ma - mb) / hz / s, 100 * ((a - b) - (ma - mb)) / hz / s }'
}

sleep 1
measure "idle"
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --window "$window" space
sleep 1
status=$(playerctl -p korvane status 2>/dev/null || echo unknown)
[[ "$status" == Playing ]] || echo "warning: the player reports '$status' after Space"
measure "playing"
# KORVANE_SHOT=FILE.png: also a picture of the window while it plays.
if [[ -n "${KORVANE_SHOT:-}" ]]; then
    read -r x y < <(xdotool getwindowgeometry "$window" | awk -F'[ ,]' '/Position/ {print $4, $5}')
    ffmpeg -loglevel error -y -f x11grab -video_size "$geometry" -i "$display+$x,$y" \
        -frames:v 1 "$KORVANE_SHOT" || echo "could not take the picture"
fi
# KORVANE_PERF=FILE: also a sampled profile of the playing GUI (perf report -i FILE).
if [[ -n "${KORVANE_PERF:-}" ]]; then
    perf record -q -e cpu-clock -F 1000 -g -p "$pid" -o "$KORVANE_PERF" -- sleep "$seconds" \
        >/dev/null 2>&1 || echo "perf could not record"
fi
xdotool key --window "$window" e
sleep 1
measure "playing, edit mode"
xdotool key --window "$window" space
echo "window $geometry; $shown"
