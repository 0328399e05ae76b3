#!/usr/bin/env bash
# Installs what is missing, builds (generating the content pack) and starts Korvane.
# Until the touch GUI lands this runs the command-line front end: ./run.sh [korvane-cli args]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/install-packages.sh
./scripts/build.sh build
./content/install-genres.sh build  # set-up: installed genres into the user's library folder
if [[ $# -eq 0 ]]; then set -- catalogue; fi
exec build/src/app/korvane-cli "$@"
