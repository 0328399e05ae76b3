#!/usr/bin/env bash
# Runs the real korvane under a virtual X server, a private D-Bus session and its accessibility
# bus, a demo restored as the autosave, then runs COMMAND with KORVANE_WINDOW (its X window id)
# and KORVANE_PID set; prints "SKIP: …" and exits 0 when the bus or a tool is missing.
# Usage: run_under_bus.sh KORVANE_BINARY RESOURCES_DIR COMMAND...
set -euo pipefail
korvane=$1
resources=$2
shift 2

if [[ "${KORVANE_A11Y_INNER:-}" != 1 ]]; then
    for tool in Xvfb openbox dbus-run-session playerctl xdotool /usr/libexec/at-spi-bus-launcher; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
    done
    /usr/bin/python3 -c "import pyatspi" 2>/dev/null ||
        { echo "SKIP: python3-pyatspi is not installed (scripts/install-packages.sh)"; exit 0; }
    export KORVANE_A11Y_INNER=1
    exec dbus-run-session -- "$0" "$korvane" "$resources" "$@"
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

display=":$((200 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
# A window manager gives the window the keyboard focus, as on a desktop.
openbox >/dev/null 2>&1 &
pids+=($!)

# The accessibility bus, as a desktop session starts it; Qt and pyatspi find it on the session
# bus.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/bus.log" 2>&1 &
pids+=($!)
bus_up=0
for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        bus_up=1
        break
    fi
    sleep 0.1
done
if [[ $bus_up != 1 ]]; then
    echo "SKIP: the accessibility bus did not start"
    cat "$scratch/bus.log"
    exit 0
fi

export KORVANE_RESOURCES_DIR="$resources" KORVANE_LIBRARY_DIR="$scratch/library"
export KORVANE_DOCUMENTS_DIR="$scratch/documents" KORVANE_TEMP_DIR="$scratch/temp"
export KORVANE_CONFIG_DIR="$scratch/config" XDG_STATE_HOME="$scratch/state"
export KORVANE_INSTANCE_ID="a11y-$$" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export KORVANE_A11Y_SCRATCH="$scratch"
mkdir -p "$scratch/library/Autosave"
cp "$resources/Rock-1a.kvd" "$scratch/library/Autosave/AutoSaved.kvd"

"$korvane" --backend null >"$scratch/out.log" 2>&1 &
pid=$!
pids+=($pid)
for _ in $(seq 1 300); do
    grep -q "editor shown after" "$scratch/out.log" && break
    sleep 0.1
done
grep -q "editor shown after" "$scratch/out.log" || {
    echo "FAIL: the editor did not come up"
    cat "$scratch/out.log"
    exit 1
}
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
export KORVANE_WINDOW=$window KORVANE_PID=$pid
status=0
"$@" || status=$?
if [[ $status -ne 0 ]]; then
    echo "--- korvane output ---"
    cat "$scratch/out.log"
fi
exit $status
