#!/usr/bin/env bash
# The game as a static web page.
#   ./web.sh              builds the site into build-web/site/
#   ./web.sh serve [PORT] builds it if needed and serves it on 127.0.0.1
#                         (default port 8080)
# Installs what is missing (apt-get). The browser build needs the font, the
# starter puzzles and the icon drawer (mkicon) of a native build: it uses
# build/ (or the build folder named by SPINWORD_NATIVE_BUILD) and builds what
# it lacks there.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

WEB_PACKAGES=(emscripten)

build_web() {
  ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
  local native=${SPINWORD_NATIVE_BUILD:-build}
  if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DSPINWORD_TESTS=OFF
  fi
  # A target a call: a build folder older than one of them configures itself
  # again during the first build, and only then knows the other.
  cmake --build "$native" --target starter_set -j"$(nproc)"
  cmake --build "$native" --target mkicon -j"$(nproc)"
  # emcc runs on node; a node that is not Debian's needs Debian's modules.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S src/frontends/web -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DSPINWORD_NATIVE_BUILD="$(realpath "$native")" >/dev/null
  cmake --build build-web -j"$(nproc)"
}

case "${1:-build}" in
  build)
    build_web
    echo "The site is in build-web/site/"
    ;;
  serve)
    port=${2:-8080}
    [ -f build-web/site/index.html ] || build_web
    ensure_packages python3
    echo "Serving build-web/site/ on http://127.0.0.1:$port/ (Ctrl+C ends it)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
    ;;
  *)
    echo "usage: ./web.sh [serve [PORT]]" >&2
    exit 2
    ;;
esac
