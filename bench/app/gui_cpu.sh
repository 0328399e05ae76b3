#!/usr/bin/env bash
# The real korvane under a virtual X server with a window manager, as a user runs it: time to
# the editor, then the GUI process's CPU idle, while a demo plays (Null back end) in normal mode
# and in edit mode (E), and paused, each over a fixed stretch of wall time. Then a tour of every
# screen (mixer, help, genre browser, biography, track builder, gear settings), opened and left
# KORVANE_TOUR_VISITS times each (100 by default; 0 skips it), with the memory before and after
# and the CPU measured again. Figures only; never a test.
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
resources=${KORVANE_RESOURCES_DIR:-$build/resources}  # a pack built elsewhere, when set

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

rss() { awk '/^VmRSS/ {printf "%.1f MB", $2 / 1024}' "/proc/$pid/status"; }
key() { xdotool key --window "$window" "$@"; }
# A click at a point of the stage given in design points (tablet 1024 x 768, phone 568 x 320):
# the stage is scaled to the window and centred in it.
read -r width height < <(echo "$geometry" | tr 'x' ' ')
design_w=1024 design_h=768
[[ " ${extra[*]} " == *" phone "* ]] && design_w=568 design_h=320
tap() {
    local x y
    read -r x y < <(awk -v w="$width" -v h="$height" -v dw="$design_w" -v dh="$design_h" \
        -v px="$1" -v py="$2" 'BEGIN {
            s = w / dw < h / dh ? w / dw : h / dh
            printf "%d %d\n", (w - dw * s) / 2 + px * s, (h - dh * s) / 2 + py * s }')
    xdotool mousemove --window "$window" "$x" "$y" click 1
}
# Where the editor's buttons lie on the tablet stage, in design points (its layout); on the
# phone the tour keeps to the screens keys open.
genre=(881 64) bio=(965 64) builder=(721 707)
pause_s=0.5  # more than a cross-fade (0.3 s)
visit() {  # opens a screen with "$@", then Esc
    "$@"
    sleep "$pause_s"
    key Escape
    sleep "$pause_s"
}
tour() {
    local rounds=$1
    for _ in $(seq 1 "$rounds"); do
        visit key m
        visit key F1
        if [[ $design_w == 1024 ]]; then
            visit tap "${genre[@]}"
            visit tap "${bio[@]}"
            key e
            sleep "$pause_s"
            visit tap "${builder[@]}"
            key e
            sleep "$pause_s"
        fi
        visit key g
    done
}

sleep 1
measure "idle"
xdotool windowactivate --sync "$window" 2>/dev/null || true
key space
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
key e
sleep 1
measure "playing, edit mode"
key e
key space
sleep 1
measure "paused"

visits=${KORVANE_TOUR_VISITS:-100}
if (( visits > 0 )); then
    key Home
    tour 1  # the first visit of each screen loads its artwork and code
    sleep 1
    before=$(rss)
    start=$(date +%s)
    tour "$visits"
    sleep 2
    echo "memory after one visit of each screen $before, after $visits more $(rss)" \
        "($(( $(date +%s) - start )) s of touring)"
    status=$(playerctl -p korvane status 2>/dev/null || echo unknown)
    [[ "$status" != Playing ]] || echo "warning: the tour started the player"
    measure "stopped, after the tour"
    key space
    sleep 1
    measure "playing, after the tour"
    key space
    sleep 1
    measure "paused, after the tour"
fi
echo "window $geometry; $shown"
