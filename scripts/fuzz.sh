#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (default 15) from its seed corpus in fuzz/corpus/. Inputs found on
# the way are kept in build-fuzz/corpus/ for the next run; an input that
# breaks a target is saved as build-fuzz/crash-* (or leak-*, timeout-*) and
# the script fails.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
targets=(puzzle_file puzzle_text key_script replay room_frame room_messages request_target)

mkdir -p build-fuzz
if ! { cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPINWORD_FUZZ=ON -DSPINWORD_TESTS=OFF &&
  cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"; } >build-fuzz/build.log 2>&1; then
  tail -40 build-fuzz/build.log
  exit 1
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for name in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$name"
  log="build-fuzz/fuzz_$name.log"
  if build-fuzz/"fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "build-fuzz/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$name: $runs inputs in $seconds s, nothing found"
  else
    echo "fuzz_$name: FAILED, see $log"
    tail -40 "$log"
    failed=1
  fi
done
exit $failed
