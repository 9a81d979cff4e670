#!/usr/bin/env bash
# Installs what is missing, then builds twice with warnings as errors and runs
# every test in each build: once with the address and undefined-behaviour
# sanitizers, once optimised as played, with the benchmarks compiled; then the
# sound tests under the thread sanitizer, and each fuzzer for a short while.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

ensure_packages "${BUILD_PACKAGES[@]}" googletest libgtest-dev libbenchmark-dev xvfb xauth \
  xdotool imagemagick clang-14 libclang-rt-14-dev emscripten nodejs chromium chromium-driver \
  dpkg-dev lintian desktop-file-utils appstream man-db haproxy openssl clang-format-14
# The sources in the .clang-format style.
scripts/format.sh --check
build_spinword build-test -DCMAKE_BUILD_TYPE=Debug -DSPINWORD_SANITIZE=ON -DSPINWORD_TESTS=ON \
  -DSPINWORD_WERROR=ON
build_spinword build-release -DCMAKE_BUILD_TYPE=Release -DSPINWORD_TESTS=ON -DSPINWORD_BENCH=ON \
  -DSPINWORD_WERROR=ON

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests() {
  # The window's test on a real X display (tests/window_display_test.cpp)
  # wants one; a virtual one does. The window's other tests use SDL's
  # windowless driver.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$1" --output-on-failure -j"$(nproc)"
  else
    ctest --test-dir "$1" --output-on-failure -j"$(nproc)"
  fi
}
run_tests build-test
run_tests build-release

# The Debian package of the optimised build: its dependencies, its contents
# against the install, lintian.
tests/package_test.sh build-release

# The sound tests under the thread sanitizer, which cannot share a build with
# the address sanitizer: the synthesiser and the sound device, whose threads
# share the tones. Only their target and the game library are built.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPINWORD_TSAN=ON -DSPINWORD_TESTS=OFF \
  -DSPINWORD_WERROR=ON >/dev/null
cmake --build build-tsan -j"$(nproc)" --target spinword_sound_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/spinword_sound_tests

# The fuzzers, briefly: the puzzle file under the editor's changes, the text
# form, the key script parser and a replay of any recording, 15 seconds each.
scripts/fuzz.sh 15

# The browser build, and the page in headless Chromium, typed into like the
# headless frontend's key scripts and compared with its screenshots.
SPINWORD_WERROR=ON SPINWORD_NATIVE_BUILD=build-test ./web.sh
SPINWORD_BINARY=build-test/spinword SPINWORD_STARTER=build-test/starter/SPINWORD.DAT \
  node --test tests/web/browser_test.mjs
# Rooms: two browsers playing on a server, and HAProxy in front of two.
SPINWORD_BINARY=build-test/spinword SPINWORD_STARTER=build-test/starter/SPINWORD.DAT \
  node --test tests/web/room_test.mjs tests/web/room_proxy_test.mjs
