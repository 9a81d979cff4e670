#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window.
# Extra arguments go to the program (for example --scale 2 or --mute).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

ensure_packages "${BUILD_PACKAGES[@]}"
build_spinword build -DCMAKE_BUILD_TYPE=Release -DSPINWORD_TESTS=OFF

# The game keeps its puzzles and top ten in a data directory of its own; the
# starter puzzles go there the first time, and an existing file is never touched.
data="${XDG_DATA_HOME:-$HOME/.local/share}/spinword"
mkdir -p "$data"
if [ ! -e "$data/SPINWORD.DAT" ]; then
  cp build/starter/SPINWORD.DAT "$data/SPINWORD.DAT"
  echo "Put the starter puzzles in $data"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available, so the game cannot open its window; to play a scripted game without one, run:"
  echo "  build/spinword --headless --dir \"$data\" --keys KEYFILE --screen-text screen.txt"
  exit 1
fi
exec build/spinword --dir "$data" "$@"
