#!/usr/bin/env bash
# The C++ sources in the repository's .clang-format style (clang-format-14).
#   scripts/format.sh --check   says which files differ from it; exit 1 if any
#   scripts/format.sh           formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "scripts/format.sh: $format is missing (Debian's clang-format-14)" >&2
  exit 2
fi

mapfile -d '' files < <(find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.h' \) \
  -print0 | sort -z)

case "${1:-}" in
  --check)
    if ! "$format" --dry-run --Werror "${files[@]}"; then
      echo "scripts/format.sh: these files are not formatted; run scripts/format.sh" >&2
      exit 1
    fi
    ;;
  "")
    "$format" -i "${files[@]}"
    ;;
  *)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac
