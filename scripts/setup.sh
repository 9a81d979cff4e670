# shellcheck shell=bash disable=SC2034
# Shared by play.sh, test.sh and web.sh: installs the Debian packages the build
# needs when they are missing, then configures and builds into the given
# directory.
#   ensure_packages PKG...
#   build_spinword BUILD_DIR [CMAKE_ARGS...]
#   ... | quiet_build
# Both report on standard output (play.sh sends it to standard error), except
# a failed install, which is said on standard error and ends the script with
# status 1.
# SPINWORD_DPKG_QUERY, SPINWORD_APT_GET and SPINWORD_SUDO name stand-ins for
# dpkg-query, apt-get and sudo; the set-up's own test uses them.

SPINWORD_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The packages among the arguments that dpkg does not have installed, one a line.
missing_packages() {
  local status
  # One query for all. dpkg-query fails for a package it has never heard of
  # (a machine that never had it) and still lists the others: what it lists
  # without "ok installed" is missing, and so is what it does not list.
  status=$("${SPINWORD_DPKG_QUERY:-dpkg-query}" -W -f='${Package} ${Status}\n' "$@" 2>/dev/null) || true
  awk '$NF == "installed" { sub(/:.*/, "", $1); print $1 }' <<<"$status" | sort -u |
    comm -13 - <(printf '%s\n' "$@" | sort -u)
}

install_failed() {
  {
    echo "Could not install the packages SPINWORD needs: $1."
    echo "Install them by hand, as root, then run this again:"
    echo "  apt-get update && apt-get install --no-install-recommends ${*:2}"
  } >&2
  exit 1
}

ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  set -- $missing
  echo "Installing the Debian packages SPINWORD needs: $*"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    local sudo_command=${SPINWORD_SUDO:-sudo}
    if ! command -v "$sudo_command" >/dev/null; then
      {
        echo "These Debian packages are missing, and installing them needs root (there is no sudo here):"
        echo "  $*"
        echo "As root, run:"
        echo "  apt-get update && apt-get install --no-install-recommends $*"
        echo "then run this again."
      } >&2
      exit 1
    fi
    sudo=("$sudo_command")
  fi
  local apt=${SPINWORD_APT_GET:-apt-get}
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$apt" update -qq ||
    install_failed "'apt-get update' failed (no network, or the package database is in use?)" "$@"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$apt" install -y -qq --no-install-recommends "$@" ||
    install_failed "'apt-get install' failed (see its message above)" "$@"
  # A stand-in or a broken apt can report success without installing.
  missing=$(missing_packages "$@")
  # shellcheck disable=SC2086
  [ -z "$missing" ] || install_failed "still not installed after apt-get: $(echo $missing)" "$@"
}

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
  nlohmann-json3-dev console-setup-linux unifont libboost1.81-dev libssl-dev)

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

# A build's report without the lines of targets that had nothing to do, so
# that a build with nothing to do says nothing.
quiet_build() {
  sed -u -e '/Built target /d' -e '/Consolidate compiler generated dependencies/d'
}
