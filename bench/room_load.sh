#!/usr/bin/env bash
# The rooms under load: a server (an optimised build's spinword --serve) and
# the load client (bench/load/room_load.cpp), which opens ROOMS rooms of
# three devices that play, then measures the key-to-screen time on the other
# devices, the server's CPU while every room waits and its memory per room.
#   bench/room_load.sh [BUILD_DIR] [ROOMS] [PLAY_SECONDS]
# BUILD_DIR (default build-release) is configured with -DSPINWORD_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
rooms=${2:-500}
play=${3:-60}
[ -x "$build/room_load" ] || { echo "build $build with -DSPINWORD_BENCH=ON first" >&2; exit 2; }
# Every device is a connection, on both sides.
ulimit -n 16384
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$build/starter/SPINWORD.DAT" "$work/"
mkdir "$work/site"
echo '<p>SPINWORD</p>' >"$work/site/index.html"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build/spinword" --serve --bind 127.0.0.1 --port "$port" --dir "$work" --site "$work/site" \
  --max-rooms $((rooms + 10)) --max-connections $((3 * rooms + 100)) \
  --max-per-address $((3 * rooms + 100)) --max-rooms-per-address $((rooms + 10)) 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.1
done
echo "server threads before: $(ls /proc/$server/task | wc -l)"
"$build/room_load" --port "$port" --pid "$server" --rooms "$rooms" --play-seconds "$play"
echo "server threads at the end: $(ls /proc/$server/task | wc -l)"
