#!/usr/bin/env bash
# Installs what is missing, builds (generating the content pack), installs the genres and
# registers Korvane and *.kvd for this user, then starts the app: ./run.sh [korvane arguments]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/install-packages.sh
./scripts/build.sh build
./content/install-genres.sh build  # set-up: installed genres into the user's library folder
./scripts/register-desktop.sh build || true
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the app cannot open; use the command line: build/src/app/korvane-cli"
    build/src/app/korvane-cli --help
    exit 0
fi
exec build/src/app/korvane "$@"
