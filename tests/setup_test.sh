#!/usr/bin/env bash
# The set-up's package step on a machine that never had the packages: dpkg
# knows none of them, a stand-in apt-get records what it is asked, and the
# script must ask for exactly the missing ones and go on, or fail aloud.
#   tests/setup_test.sh
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
setup="$here/../scripts/setup.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Reachable by any user, so the no-root case can run as nobody.
chmod 755 "$work"
cp "$setup" "$work/setup.sh"

# dpkg-query: lists the packages named in $work/installed as installed, the
# rest not at all, and fails for those as dpkg does for a package it never had.
cat >"$work/dpkg-query" <<'STUB'
#!/usr/bin/env bash
shift 2 # -W -f=FORMAT
status=0
for p in "$@"; do
  if grep -qx "$p" "$STUBS/installed" 2>/dev/null; then
    echo "$p install ok installed"
  else
    echo "dpkg-query: no packages found matching $p" >&2
    status=1
  fi
done
exit $status
STUB
# apt-get: writes its arguments to $work/apt.log; "install" adds the packages
# to the installed list unless APT_INSTALLS_NOTHING is set; fails the step
# named in APT_FAILS.
cat >"$work/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUBS/apt.log"
[ "${APT_FAILS:-}" = "$1" ] && { echo "E: $1 failed" >&2; exit 100; }
if [ "$1" = install ] && [ -z "${APT_INSTALLS_NOTHING:-}" ]; then
  for p in "$@"; do case $p in -*|install) ;; *) echo "$p" >>"$STUBS/installed" ;; esac; done
fi
exit 0
STUB
cat >"$work/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
cat >"$work/driver.sh" <<'STUB'
#!/usr/bin/env bash
set -euo pipefail
source "$(dirname "$0")/setup.sh"
ensure_packages cmake libsdl2-dev unifont
echo "went on"
STUB
chmod 755 "$work"/*

failures=0
passed=0
# check NAME EXPECTED_STATUS EXPECTED_APT_LOG STDOUT_PATTERN STDERR_PATTERN [RUNNER...]
check() {
  local name=$1 want_status=$2 want_log=$3 out_pattern=$4 err_pattern=$5
  shift 5
  rm -f "$work/apt.log"
  "$@" "$work/driver.sh" >"$work/out" 2>"$work/err"
  local status=$?
  local log
  log=$(cat "$work/apt.log" 2>/dev/null)
  local problem=""
  [ "$status" = "$want_status" ] || problem+=" status $status, not $want_status;"
  [ "$log" = "$want_log" ] || problem+=" apt-get was asked [$log], not [$want_log];"
  grep -qE "$out_pattern" "$work/out" || problem+=" standard output lacks /$out_pattern/;"
  [ -z "$err_pattern" ] || grep -qE "$err_pattern" "$work/err" ||
    problem+=" standard error lacks /$err_pattern/;"
  if [ -n "$problem" ]; then
    echo "FAILED: $name:$problem"
    sed 's/^/  out: /' "$work/out"
    sed 's/^/  err: /' "$work/err"
    failures=$((failures + 1))
  else
    echo "ok: $name"
    passed=$((passed + 1))
  fi
}

export STUBS=$work SPINWORD_DPKG_QUERY=$work/dpkg-query SPINWORD_APT_GET=$work/apt-get
# When the tests run as an ordinary user the install goes through sudo.
export SPINWORD_SUDO=$work/sudo
asked="update -qq
install -y -qq --no-install-recommends cmake libsdl2-dev unifont"

rm -f "$work/installed"
check "nothing known to dpkg: all three are asked for, and the script goes on" 0 "$asked" \
  '^went on$' ''

printf '%s\n' cmake unifont >"$work/installed"
check "only the missing one is asked for" 0 "update -qq
install -y -qq --no-install-recommends libsdl2-dev" \
  'Installing the Debian packages SPINWORD needs: libsdl2-dev$' ''

printf '%s\n' cmake libsdl2-dev unifont >"$work/installed"
check "everything installed: apt-get is not asked, nothing is said" 0 "" '^went on$' ''
[ "$(cat "$work/out")" = "went on" ] || { echo "FAILED: an installed set says more than nothing"; failures=$((failures + 1)); }

rm -f "$work/installed"
APT_FAILS=update check "apt-get update fails (no network, a locked database)" 1 "update -qq" \
  '^Installing' \
  "apt-get update' failed"
APT_FAILS=update check "apt-get update fails: what to run by hand" 1 "update -qq" '^Installing' \
  'apt-get update && apt-get install --no-install-recommends cmake libsdl2-dev unifont'

rm -f "$work/installed"
APT_FAILS=install check "a package apt-get cannot find" 1 "$asked" '^Installing' \
  "apt-get install' failed"

rm -f "$work/installed"
APT_INSTALLS_NOTHING=1 check "apt-get says yes but installs nothing" 1 "$asked" '^Installing' \
  'still not installed after apt-get: cmake libsdl2-dev unifont'

# Not root and no sudo: the packages are named with the command to run as
# root, and nothing is tried.
rm -f "$work/installed"
if [ "$(id -u)" -eq 0 ]; then
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/)
else
  as_nobody=()
fi
SPINWORD_SUDO=no-such-sudo check "no root and no sudo" 1 "" '^Installing' \
  'there is no sudo here' "${as_nobody[@]}"
SPINWORD_SUDO=no-such-sudo check "no root and no sudo: what to run as root" 1 "" '^Installing' \
  'apt-get install --no-install-recommends cmake libsdl2-dev unifont' "${as_nobody[@]}"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
