#!/usr/bin/env bash
# Links the installed genres a build generated (BUILD/library/Genres/*) into the user's library
# folder, where the application reads them. Genres already there are left alone; a link to a
# build folder that no longer exists is replaced.
#   content/install-genres.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: install-genres.sh BUILD_DIR}" && pwd)"
library="${KORVANE_LIBRARY_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/korvane}"
[[ -d "$build/library/Genres" ]] || exit 0
mkdir -p "$library/Genres"
for genre in "$build/library/Genres"/*/; do
    genre="${genre%/}"
    target="$library/Genres/$(basename "$genre")"
    if [[ -L "$target" && ! -e "$target" ]]; then rm "$target"; fi
    [[ -e "$target" ]] || ln -s "$genre" "$target"
done
