#!/usr/bin/env bash
# Registers Korvane and the .kvd document type for the current user (best effort): the
# .desktop entry, the MIME type, the icon and Korvane as the default for *.kvd, all under
# ~/.local/share. Usage: scripts/register-desktop.sh BUILD_DIR
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/${1:-build}"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
binary="$build/src/app/korvane"
[[ -x "$binary" ]] || { echo "register-desktop: $binary is not built" >&2; exit 1; }

mkdir -p "$data/applications" "$data/mime/packages" "$data/icons/hicolor/scalable/apps"
sed "s|@KORVANE_BINARY@|$binary|" "$root/src/app/desktop/korvane.desktop.in" \
    >"$data/applications/korvane.desktop"
cp "$root/src/app/desktop/korvane-mime.xml" "$data/mime/packages/korvane.xml"
cp "$root/src/app/desktop/korvane.svg" "$data/icons/hicolor/scalable/apps/korvane.svg"
command -v update-mime-database >/dev/null && update-mime-database "$data/mime" >/dev/null 2>&1
command -v update-desktop-database >/dev/null &&
    update-desktop-database "$data/applications" >/dev/null 2>&1
command -v xdg-mime >/dev/null &&
    xdg-mime default korvane.desktop application/x-korvane-track >/dev/null 2>&1
exit 0
