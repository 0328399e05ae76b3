#!/usr/bin/env bash
# Smoke run of the real korvane: under a virtual X server and a private D-Bus session, with a
# demo restored as the autosave, it plays through the Null back end (started over MPRIS), takes
# a second launch's file, and quits cleanly (exit 0) when asked over MPRIS, saving the track;
# a second run ended by SIGTERM saves its track too.
# Usage: smoke_test.sh KORVANE_BINARY RESOURCES_DIR
set -euo pipefail
korvane=$1
resources=$2

if [[ "${KORVANE_SMOKE_INNER:-}" != 1 ]]; then
    for tool in xvfb-run dbus-run-session playerctl dbus-send; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
    done
    export KORVANE_SMOKE_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

scratch=$(mktemp -d)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
export KORVANE_RESOURCES_DIR="$resources" KORVANE_LIBRARY_DIR="$scratch/library"
export KORVANE_DOCUMENTS_DIR="$scratch/documents" KORVANE_TEMP_DIR="$scratch/temp"
export KORVANE_CONFIG_DIR="$scratch/config" XDG_STATE_HOME="$scratch/state"
export KORVANE_INSTANCE_ID="smoke-$$"
mkdir -p "$scratch/library/Autosave"
cp "$resources/Rock-1a.kvd" "$scratch/library/Autosave/AutoSaved.kvd"

fail() {
    echo "FAIL: $*"
    echo "--- korvane output ---"
    cat "$scratch/out.log" || true
    exit 1
}
# Polls a command until it prints the expected text (at most about 30 s).
wait_for() {
    local expected=$1; shift
    for _ in $(seq 1 300); do
        [[ "$("$@" 2>/dev/null || true)" == "$expected" ]] && return 0
        sleep 0.1
    done
    return 1
}

"$korvane" --backend null >"$scratch/out.log" 2>&1 &
pid=$!
wait_for Paused playerctl -p korvane status || fail "korvane did not come up on the session bus"
touch "$scratch/up"
wait_for "Garage Anthem" playerctl -p korvane metadata xesam:title || fail "autosave not restored"
playerctl -p korvane play
wait_for Playing playerctl -p korvane status || fail "playback did not start"
sleep 1  # let it play for a moment; nothing is timed

"$korvane" "$resources/Funk-7a.kvd" || fail "the second launch did not exit 0"
wait_for 1 grep -c "handed over $resources/Funk-7a.kvd" "$scratch/out.log" ||
    fail "the running instance did not get the file"
kill -0 "$pid" || fail "the first instance went away"

playerctl -p korvane pause
wait_for Paused playerctl -p korvane status || fail "pause did not stop playback"
dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.korvane \
    /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit
status=0
wait "$pid" || status=$?
pid=""
[[ $status -eq 0 ]] || fail "korvane exited with $status"
[[ "$scratch/library/Autosave/AutoSaved.kvd" -nt "$scratch/up" ]] ||
    fail "quitting did not save the track"

# Ended by SIGTERM (a logout, a service manager): the track is saved first, long before the
# 30-second autosave, and the exit status tells the signal.
export KORVANE_LIBRARY_DIR="$scratch/library-term"
"$korvane" --backend null >"$scratch/out.log" 2>&1 &
pid=$!
wait_for Paused playerctl -p korvane status || fail "korvane did not come up again"
wait_for 1 grep -c "editor shown after" "$scratch/out.log" || fail "the editor did not come up"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[[ $status -eq 143 ]] || fail "korvane ended by SIGTERM exited with $status"
[[ -f "$scratch/library-term/Autosave/AutoSaved.kvd" ]] || fail "SIGTERM did not save the track"
grep -q "editor shown after" "$scratch/out.log" && grep "editor shown after" "$scratch/out.log"
echo "PASS"
