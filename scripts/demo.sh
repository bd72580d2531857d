#!/bin/bash
# The main job: builds the x86-64 programs and shows the installer and the launcher
# at work on a demonstration workstation in a Wine prefix.
#
# With a display ($DISPLAY answers), the real windows open there for a
# person to click through: the installer, then the launcher as the new
# toolbar button starts it, then the installer again to remove the button.
# Without one, the run drives itself on a private virtual screen, saves a
# PNG picture of each dialog and message box in build/demo-pictures, and
# prints what it changed on disk.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh
# Only what it shows: the x86-64 programs and the demonstration driver.  The
# shipped 32-bit programs are scripts/package.sh's; the tests build the rest.
scripts/build.sh demo

prefix=build/demo-prefix
demo=build/x86_64-e2e/tests/e2e/demo.exe
wine=/usr/lib/wine/wine64

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Opening the windows on $DISPLAY; click through them."
  KH_WINE_DISPLAY=existing tests/wine/wine-session.sh "$prefix" -- bash -c '
    set -e
    "$0" "$1" setup | tr -d "\r"
    echo "1. The installer: press OK to add the toolbar button."
    "$0" "C:\\KindharbourSetup\\KindharbourAddon.exe"
    echo "2. The launcher, as the new button starts it: answer Yes or No."
    "$0" "C:\\Tessaly\\SW\\KindHarb.exe"
    echo "3. The installer again: press Remove to take the button out, or Cancel."
    "$0" "C:\\KindharbourSetup\\KindharbourAddon.exe"
  ' "$wine" "$demo"
else
  pictures=build/demo-pictures
  rm -rf "$pictures"
  mkdir -p "$pictures"
  echo "No display: the run drives itself; pictures go to $pictures"
  tests/wine/wine-session.sh "$prefix" -- \
    "$wine" "$demo" drive "Z:$(pwd -P)/$pictures" | tr -d '\r'
  for bmp in "$pictures"/*.bmp; do
    convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
  done
  echo "Pictures of the run:"
  ls "$pictures"/*.png
fi
