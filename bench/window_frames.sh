#!/usr/bin/env bash
# The window's frames against the floor: the real window program
# (spinword-window, SDL's X11 driver) is played through spins under a
# virtual display (Xvfb), keys sent with xdotool, and a bare SDL2 program
# (bench/bare/bare_box.cpp) updates the wheel's box at the same pace on the
# same display. For each, the whole process's CPU time (every thread, from
# its CPU clock, the nanosecond figure /proc/PID/stat rounds to ticks) is
# divided by the frames it drew in the same interval, as each program counts
# them itself (frame_counter.h); the figure is the game's CPU a frame as a
# ratio to the bare box's, the median of RUNS runs.
#   bench/window_frames.sh [BUILD_DIR] [RUNS] [SPINS]
# BUILD_DIR (default build-release) is configured with -DSPINWORD_BENCH=ON.
# Cases: a 640 x 480 window, muted; fullscreen on a 1920 x 1080 display,
# muted (the bare box as large as the wheel is there: 290 x 1080 / 480);
# a 640 x 480 window with sound, through SDL's dummy sound driver (it takes
# the samples at the device's pace and plays them nowhere), against the
# muted game of the same run as well; and what the sound adds to the game's
# CPU a second, against what a sound device adds to the bare box (kept open
# the whole time with the game's buffer size, writing silence): the floor,
# for a device thread wakes for every buffer whatever it plays.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
runs=${2:-3}
spins=${3:-6}
for f in spinword-window bare_box starter/SPINWORD.DAT; do
  [ -e "$build/$f" ] || { echo "build $build with -DSPINWORD_BENCH=ON first ($f)" >&2; exit 2; }
done
for t in Xvfb xdotool python3; do
  command -v $t >/dev/null || { echo "$t is missing (apt-get install xvfb xdotool python3)" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One display for every case, as large as the fullscreen case needs.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# The process's CPU time in nanoseconds, from its CPU clock.
cpu_ns() {
  python3 - "$1" <<'PY'
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
class Timespec(ctypes.Structure):
    _fields_ = [("s", ctypes.c_long), ("ns", ctypes.c_long)]
clock, t = ctypes.c_int(), Timespec()
if libc.clock_getcpuclockid(int(sys.argv[1]), ctypes.byref(clock)) or \
   libc.clock_gettime(clock, ctypes.byref(t)):
    sys.exit("cannot read the process's CPU clock")
print(t.s * 1000000000 + t.ns)
PY
}
frames() { od -An -tu8 -N8 "$1" | tr -d ' '; }
# "CPU-ns FRAMES" now for PID and its counter file.
sample() { echo "$(cpu_ns "$1") $(frames "$2")"; }
# Microseconds of CPU a frame between two samples, and the frames.
per_frame() {
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ");
    if (y[2] <= x[2]) { print "no frames drawn" > "/dev/stderr"; exit 1 }
    printf "%.1f %d\n", (y[1] - x[1]) / 1000 / (y[2] - x[2]), y[2] - x[2] }'
}
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# The bare box for SECONDS: prints microseconds a frame and the frames.
# Further arguments go to bare_box.
bare() {
  local w=$1 h=$2 box=$3 seconds=$4 counter=$work/bare.frames pid a b
  shift 4
  SPINWORD_FRAME_COUNTER=$counter SDL_AUDIODRIVER=dummy \
    "$build/bare_box" --width "$w" --height "$h" --box "$box" "$@" &
  pid=$!
  sleep 1.5
  a=$(sample "$pid" "$counter")
  sleep "$seconds"
  b=$(sample "$pid" "$counter")
  stop "$pid"
  per_frame "$a" "$b"
}

# The game: one player, then SPINS spins, each followed by a consonant.
# Prints microseconds a frame, the frames and the seconds the spins took.
game() {
  local counter=$work/game.frames pid a b t0 t1 letters=(T N S R L D H C M P G B)
  rm -rf "$work/data" && mkdir "$work/data" && cp "$build/starter/SPINWORD.DAT" "$work/data/"
  SPINWORD_FRAME_COUNTER=$counter SDL_AUDIODRIVER=dummy \
    "$build/spinword-window" --dir "$work/data" "$@" >"$work/game.log" 2>&1 &
  pid=$!
  sleep 2
  xdotool mousemove 960 540
  for k in n n 1 a Return; do xdotool key "$k"; sleep 0.3; done
  sleep 6  # the flourish and the board
  kill -0 "$pid" || { cat "$work/game.log" >&2; exit 1; }
  t0=$(date +%s.%N)
  a=$(sample "$pid" "$counter")
  for i in $(seq "$spins"); do
    xdotool key F1
    sleep 2.5
    xdotool key "${letters[$(((i - 1) % ${#letters[@]}))]}"
    sleep 2.5
  done
  b=$(sample "$pid" "$counter")
  t1=$(date +%s.%N)
  stop "$pid"
  echo "$(per_frame "$a" "$b") $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", b - a }')"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }
# CPU microseconds a second of a run: US a frame, FRAMES, SECONDS.
per_second() { awk -v u="$1" -v f="$2" -v s="$3" 'BEGIN { printf "%.1f\n", u * f / s }'; }

big_box=$((290 * 1080 / 480))
: >"$work/results"
for run in $(seq "$runs"); do
  out=$(game --scale 1 --mute)
  read -r muted muted_frames seconds <<<"$out"
  out=$(bare 640 480 290 "$seconds")
  read -r bare_small bare_small_frames <<<"$out"
  out=$(game --fullscreen --mute)
  read -r full full_frames _ <<<"$out"
  out=$(bare 1920 1080 "$big_box" "$seconds")
  read -r bare_big bare_big_frames <<<"$out"
  out=$(game --scale 1)
  read -r sound sound_frames sound_seconds <<<"$out"
  out=$(bare 640 480 290 "$seconds" --sound-samples 1024)
  read -r bare_sound bare_sound_frames <<<"$out"
  game_extra=$(awk -v a="$(per_second "$sound" "$sound_frames" "$sound_seconds")" \
    -v b="$(per_second "$muted" "$muted_frames" "$seconds")" 'BEGIN { print a - b }')
  bare_extra=$(awk -v a="$(per_second "$bare_sound" "$bare_sound_frames" "$seconds")" \
    -v b="$(per_second "$bare_small" "$bare_small_frames" "$seconds")" 'BEGIN { print a - b }')
  echo "run $run, us a frame (frames): game 640x480 $muted ($muted_frames)," \
       "bare 290 box $bare_small ($bare_small_frames); game 1920x1080 $full ($full_frames)," \
       "bare $big_box box $bare_big ($bare_big_frames); game with sound $sound ($sound_frames)," \
       "bare box with a sound device $bare_sound ($bare_sound_frames); the sound's us a second:" \
       "game $game_extra, bare device $bare_extra" >&2
  echo "$(ratio "$muted" "$bare_small") $(ratio "$full" "$bare_big") $(ratio "$sound" "$bare_small")" \
       "$(ratio "$sound" "$muted") $(ratio "$game_extra" "$bare_extra")" >>"$work/results"
done
col() { awk -v c="$1" '{ print $c }' "$work/results" | median; }
echo "CPU a frame as a ratio, median of $runs runs ($spins spins each):"
echo "  640 x 480 window, muted, to the bare 290 x 290 box:            $(col 1)"
echo "  1920 x 1080 fullscreen, muted, to the bare $big_box x $big_box box:       $(col 2)"
echo "  640 x 480 window with sound (SDL dummy driver), to the bare box: $(col 3)"
echo "  640 x 480 window with sound, to the muted game:                 $(col 4)"
echo "  the sound's CPU a second, to a bare sound device's:             $(col 5)"
