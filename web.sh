#!/usr/bin/env bash
# The game as a static web page.
#   ./web.sh              builds the site into build-web/site/
#   ./web.sh serve [PORT] builds what changed, then serves the site on
#                         127.0.0.1 (default port 8080)
# Installs what is missing (apt-get). The browser build needs the font, the
# starter puzzles and the icon drawer (mkicon) of a native build: it uses
# the build folder named by SPINWORD_NATIVE_BUILD, else the one the site was
# last built with, else build/, and builds what it lacks there. A build with
# nothing to do says nothing. SPINWORD_WERROR=ON makes warnings errors (CI),
# =OFF no longer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

WEB_PACKAGES=(emscripten)

# The native build the site was configured with, if it was.
configured_native() {
  sed -n 's/^SPINWORD_NATIVE_BUILD:PATH=//p' build-web/CMakeCache.txt 2>/dev/null || true
}
# Whether it was configured with warnings as errors.
configured_werror() {
  sed -n 's/^SPINWORD_WERROR:BOOL=//p' build-web/CMakeCache.txt 2>/dev/null || true
}

build_web() {
  ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
  local configured
  configured=$(configured_native)
  local native=${SPINWORD_NATIVE_BUILD:-${configured:-build}}
  if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DSPINWORD_TESTS=OFF
  fi
  # A target a call: a build folder older than one of them configures itself
  # again during the first build, and only then knows the other.
  cmake --build "$native" --target starter_set -j"$(nproc)"
  cmake --build "$native" --target mkicon -j"$(nproc)"
  # emcc runs on node; a node that is not Debian's needs Debian's modules.
  export NODE_PATH=/usr/share/nodejs
  # Configured when new or given another native build (the build itself
  # configures again when a CMakeLists.txt changes).
  native=$(realpath "$native")
  # Unset, it stays as the site was configured.
  local werror=${SPINWORD_WERROR:-$(configured_werror)}
  werror=${werror:-OFF}
  if [ ! -f build-web/CMakeCache.txt ] || [ "$configured" != "$native" ] ||
     [ "$(configured_werror)" != "$werror" ]; then
    emcmake cmake -S src/frontends/web -B build-web -DCMAKE_BUILD_TYPE=Release \
      -DSPINWORD_NATIVE_BUILD="$native" -DSPINWORD_WERROR="$werror" >/dev/null
  fi
  cmake --build build-web -j"$(nproc)"
}

case "${1:-build}" in
  build)
    build_web | quiet_build
    echo "The site is in build-web/site/"
    ;;
  serve)
    port=${2:-8080}
    # What changed since the last build is served, not the site as it was.
    build_web | quiet_build
    ensure_packages python3
    echo "Serving build-web/site/ on http://127.0.0.1:$port/ (Ctrl+C ends it)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
    ;;
  *)
    echo "usage: ./web.sh [serve [PORT]]" >&2
    exit 2
    ;;
esac
