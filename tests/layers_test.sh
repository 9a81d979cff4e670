#!/usr/bin/env bash
# The source folders are the layers, and every include points down: a file
# includes from its own folder or from a folder of a lower layer, never from
# one beside it or above it. SDL is included only by the window frontend and
# emscripten only by the web frontend; Boost (the rooms' network) only by the
# frontends.
#   tests/layers_test.sh
set -euo pipefail
cd "$(dirname "$0")/../src"

find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort | xargs awk '
  BEGIN {
    # Each folder and its layer, from the ground up.
    split("machine data program puzzle_tools screens/rules screens/game screens/editor screens/start " \
          "loop recording remote frontends/headless frontends/window frontends/web frontends/server " \
          "entry", names, " ")
    split("1 2 3 3 4 4 4 5 6 7 7 8 8 8 8 9", ranks, " ")
    for (i in names) rank[names[i]] = ranks[i] + 0
    # screens/start stands above the other screens: the title leads to the
    # rules and the names to the game.
  }
  function folder(path,   parts, n) {
    n = split(path, parts, "/")
    if (n < 2) return "."
    if (parts[1] == "screens" || parts[1] == "frontends") return parts[1] "/" parts[2]
    return parts[1]
  }
  FNR == 1 {
    here = folder(FILENAME)
    if (here != "." && !(here in rank)) fault(FILENAME ": the folder " here " is no layer")
  }
  function fault(text) { print text; faults++ }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    there = folder(target)
    if (there == here || here == ".") next
    if (!(there in rank)) fault(FILENAME ":" FNR " includes " target ", in no layer")
    else if (rank[there] >= rank[here])
      fault(FILENAME ":" FNR " includes " target ": " there " is not below " here)
  }
  /^[ \t]*#[ \t]*include[ \t]*[<"]SDL/ && here != "frontends/window" {
    fault(FILENAME ":" FNR " includes SDL, which belongs to the window frontend alone")
  }
  /^[ \t]*#[ \t]*include[ \t]*[<"]boost\// && here !~ /^frontends\// {
    fault(FILENAME ":" FNR " includes Boost, which belongs to the frontends")
  }
  /^[ \t]*#[ \t]*include[ \t]*[<"]emscripten/ && here != "frontends/web" {
    fault(FILENAME ":" FNR " includes emscripten, which belongs to the web frontend alone")
  }
  END {
    if (faults) { print "0 passed, 1 failed"; exit 1 }
    print "every include points down; SDL and emscripten stay in their frontends"
    print "1 passed, 0 failed"
  }'
