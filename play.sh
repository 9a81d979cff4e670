#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window.
# Extra arguments go to the program (for example --scale 2 or --mute), with
# relative paths taken from the folder play.sh is run in. The installing and
# building report on standard error, so the program's own output (such as
# --export-puzzles) is all that reaches standard output.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/setup.sh"

# --serve serves the page too: its site is built (with emscripten) beside
# the program, where the server finds it.
serve=false
for arg in "$@"; do [ "$arg" = --serve ] && serve=true; done

{
  ensure_packages "${BUILD_PACKAGES[@]}"
  # A build with nothing to do says nothing.
  build_spinword build -DCMAKE_BUILD_TYPE=Release -DSPINWORD_TESTS=OFF | quiet_build
  if $serve; then
    SPINWORD_NATIVE_BUILD="$here/build" "$here/web.sh" | quiet_build
  fi
} >&2

# The program checks the arguments before anything is touched (a bad one
# ends here, with its message and status 2), and says what they ask for: a
# window or not, and the data folder below, a --dir of the user's own, the
# files a --replay's recording carries, or no folder at all (--help, --version).
plan=$("$here/build/spinword" --check-args "$@") || exit $?
read -r window folder <<<"$plan"

if [ "$window" = window ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  {
    echo "No display is available, so the game cannot open its window."
    echo "To play a scripted game without one, run:"
    echo "  $0 --headless --keys KEYFILE --screen-text screen.txt"
  } >&2
  exit 1
fi

starter_args=()
if [ "$folder" = default-dir ]; then
  # The game keeps its puzzles and top ten in the player's data folder, as
  # an installed spinword does: the program chooses it, checks that it is
  # the player's alone, and puts the starter puzzles there the first time
  # (an existing file is never touched).
  starter_args=(--starter-set "$here/build/starter/SPINWORD.DAT")
fi

exec "$here/build/spinword" "${starter_args[@]}" "$@"
