# shellcheck shell=bash disable=SC2034
# Shared by play.sh and test.sh: installs the Debian packages the build needs
# when they are missing, then configures and builds into the given directory.
#   ensure_packages PKG...
#   build_spinword BUILD_DIR [CMAKE_ARGS...]
# Both report on standard output; play.sh sends it to standard error.

SPINWORD_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

ensure_packages() {
  local missing
  # One query for all: a package that is not installed has no "ok installed" line.
  missing=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null |
    awk '$NF == "installed" { print $1 }' | sed 's/:.*//' | sort -u |
    comm -13 - <(printf '%s\n' "$@" | sort -u))
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  set -- $missing
  echo "Installing: $*"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
  nlohmann-json3-dev console-setup-linux unifont)

# Configures only when the directory is new or the options changed (the build
# itself configures again when a CMakeLists.txt changes), then builds.
build_spinword() {
  local dir=$1
  shift
  case $dir in /*) ;; *) dir="$SPINWORD_ROOT/$dir" ;; esac
  local stamp="$dir/spinword-configured-with"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$*" ]; then
    cmake -S "$SPINWORD_ROOT" -B "$dir" "$@"
    printf '%s' "$*" >"$stamp"
  fi
  cmake --build "$dir" -j"$(nproc)"
}
