#!/usr/bin/env bash
# An install into a fresh prefix: it holds every file a desktop game needs,
# each valid of its kind, and the installed program, started with a fresh
# data folder, fills it with the starter set and plays a scripted game there.
#   tests/install_test.sh BUILD_DIR APP_ID
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A built tree has nothing left to build: no output of the compressing step
# is older than one of its inputs (the build would run the step at every
# start, and ./play.sh say so).
for output in "$build/dist/spinword.6.gz" "$build/dist/changelog.gz"; do
  for input in "$build/dist/spinword.6" "$build/dist/changelog"; do
    [ "$input" -nt "$output" ] && fail "$output is older than $input: every build compresses it again"
  done
done

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# Every file, and nothing else.
expected=(
  games/spinword
  libexec/spinword/spinword-window
  share/spinword/SPINWORD.DAT
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  share/man/man6/spinword.6.gz
  share/doc/spinword/copyright
  share/doc/spinword/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
done
# The page's site, when the build was given one to carry.
site=$(sed -n 's/^SPINWORD_SITE_DIR:PATH=//p' "$build/CMakeCache.txt")
if [ -n "$site" ]; then
  while IFS= read -r file; do
    expected+=("share/spinword/site/$file")
  done < <(cd "$site" && find . ! -type d | sed 's|^\./||')
fi
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort); then
  fail "the install holds other files than these (< expected, > installed)"
fi

[ -x "$prefix/games/spinword" ] && [ -x "$prefix/libexec/spinword/spinword-window" ] ||
  fail "the programs are not executable"
cmp -s "$prefix/share/spinword/SPINWORD.DAT" "$build/starter/SPINWORD.DAT" ||
  fail "the installed starter set differs from the built one"

# Each icon: a PNG of its size, with an alpha channel (colour type 6).
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
  header=$(od -An -tu1 -j16 -N10 "$icon" | tr -s ' ' | sed 's/^ //')
  want="0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255)) 8 6"
  [ "$header" = "$want" ] || fail "icon $size: header '$header', not '$want'"
done

# The menu entry starts the installed program and names the icon.
desktop="$prefix/share/applications/$id.desktop"
grep -qx 'Exec=spinword' "$desktop" || fail "the menu entry does not start spinword"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry does not name the icon $id"

# The validators of the desktop's own formats, where installed (test.sh
# installs them).
validate() {
  local tool=$1
  shift
  if ! command -v "$tool" >/dev/null; then
    echo "not checked: $tool is not installed" >&2
    return
  fi
  "$@" >"$work/validate.log" 2>&1 || { cat "$work/validate.log" >&2; fail "$tool"; }
}
validate desktop-file-validate desktop-file-validate "$desktop"
validate appstreamcli appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/spinword.6.gz" 2>"$work/man.log") ||
    fail "man cannot show the page"
  [ -s "$work/man.log" ] && { cat "$work/man.log" >&2; fail "the manual page has warnings"; }
  for section in SYNOPSIS OPTIONS KEYS FILES "EXIT STATUS"; do
    grep -q "^$section" <<<"$page" || fail "the manual page has no $section"
  done
fi

# The installed program, started from an empty folder with a fresh data
# folder, puts the starter set there and plays a scripted game.
mkdir "$work/home" "$work/empty"
data="$work/xdg/spinword"
run() {
  (cd "$work/empty" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/xdg" \
    "$prefix/games/spinword" "$@")
}
printf 'N N 1 "ANN" <Enter> <F1> T <wait 20> <F3> "A GUESS" <Enter>\n' >"$work/keys.txt"
if run --headless --keys "$work/keys.txt" --state "$work/state.json" 2>"$work/err"; then
  grep -q '"ANN' "$work/state.json" || fail "the game did not play: $(cat "$work/state.json")"
else
  fail "the headless game failed: $(cat "$work/err")"
fi
[ "$(cat "$work/err")" = "spinword: put the starter puzzles in $data" ] ||
  fail "standard error: $(cat "$work/err")"
cmp -s "$data/SPINWORD.DAT" "$build/starter/SPINWORD.DAT" || fail "the data folder was not filled"
[ -z "$(ls -A "$work/empty")" ] || fail "the run wrote into the current folder: $(ls -A "$work/empty")"

# The installed server serves the site it carries, or says how to get one.
if [ -n "$site" ]; then
  diff -r "$site" "$prefix/share/spinword/site" >/dev/null || fail "the installed site differs from $site"
  (cd "$work/empty" && exec env HOME="$work/home" XDG_DATA_HOME="$work/xdg" \
    "$prefix/games/spinword" --serve --bind 127.0.0.1 --port 0) 2>"$work/serve.err" &
  server=$!
  for _ in $(seq 100); do
    grep -q 'serving' "$work/serve.err" && break
    sleep 0.1
  done
  port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/serve.err")
  if [ -z "$port" ]; then
    fail "the installed server did not start: $(cat "$work/serve.err")"
  else
    python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' \
      "http://127.0.0.1:$port/" >"$work/index.html" || fail "the installed server served no page"
    cmp -s "$work/index.html" "$site/index.html" || fail "the installed server served another page"
  fi
  kill "$server"
  wait "$server" || true
else
  status=0
  run --serve --bind 127.0.0.1 --port 0 2>"$work/serve.err" || status=$?
  [ "$status" = 2 ] || fail "--serve without a site ended with $status"
  for words in "$prefix/share/spinword/site" ./web.sh -DSPINWORD_SITE_DIR=build-web/site "--site DIR"; do
    grep -qF -- "$words" "$work/serve.err" || fail "--serve without a site does not say $words: $(cat "$work/serve.err")"
  done
fi

# A puzzle file of the player's own is kept as it is.
printf '%-20s%-40s' MINE 'MY OWN PUZZLE' >"$data/SPINWORD.DAT"
[ "$(run --export-puzzles 2>&1)" = "$(printf 'MINE\tMY OWN PUZZLE')" ] ||
  fail "the player's own puzzle file was not the one used"

# The window: the installed spinword finds its window program, which says
# here that there is no display.
if run --mute 2>"$work/err"; then
  fail "a window opened without a display"
fi
grep -q 'No display is available' "$work/err" || fail "the window's program was not run: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "the install holds ${#expected[@]} files and plays from a fresh data folder"
