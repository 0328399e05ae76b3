#!/usr/bin/env bash
# Installs what is missing, builds what plays (korvane, korvane-cli and the content pack; the
# tests and benchmarks are built by ./test.sh), installs the genres and registers Korvane and
# *.kvd for this user, then starts the app: ./run.sh [korvane arguments]
# A second run rebuilds only what changed and starts at once.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/install-packages.sh

# Same cache settings as scripts/build.sh, so this build and the test builds share results.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# Configured once; afterwards the build re-runs CMake by itself when a CMakeLists.txt changes.
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja >/dev/null

display=1
[[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]] && display=0
targets=(korvane-cli korvane_content_pack)
[[ $display -eq 1 ]] && targets+=(korvane)
cmake --build build -j"$(nproc)" --target "${targets[@]}"
./content/install-genres.sh build  # set-up: installed genres into the user's library folder

if [[ $display -eq 0 ]]; then
    echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the app cannot open; use the command line: build/src/app/korvane-cli"
    build/src/app/korvane-cli --help
    exit 0
fi
./scripts/register-desktop.sh build || true
exec build/src/app/korvane "$@"
