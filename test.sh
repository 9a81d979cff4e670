#!/usr/bin/env bash
# Installs what is missing, builds with the address and undefined-behaviour
# sanitizers, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

ensure_packages "${BUILD_PACKAGES[@]}" googletest libgtest-dev xvfb xauth \
  emscripten nodejs chromium chromium-driver
build_spinword build-test -DCMAKE_BUILD_TYPE=Debug -DSPINWORD_SANITIZE=ON -DSPINWORD_TESTS=ON

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window's own tests want a display; a virtual one does.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir build-test --output-on-failure -j"$(nproc)"
else
  ctest --test-dir build-test --output-on-failure -j"$(nproc)"
fi

# The browser build, and the page in headless Chromium, typed into like the
# headless frontend's key scripts and compared with its screenshots.
SPINWORD_NATIVE_BUILD=build-test ./web.sh
SPINWORD_BINARY=build-test/spinword SPINWORD_STARTER=build-test/starter/SPINWORD.DAT \
  node --test tests/web/browser_test.mjs
