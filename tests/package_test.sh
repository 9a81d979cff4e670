#!/usr/bin/env bash
# The Debian package: cpack makes it from a build, it depends on the
# packages of the libraries the programs link, it holds exactly what an
# install puts under /usr, and lintian finds nothing but the notes docs/installing.md
# explains.
#   tests/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$(echo "$work"/out/spinword_*.deb)
[ -f "$deb" ] || { echo "FAIL: cpack made no spinword_*.deb" >&2; exit 1; }

# The dependencies, found by dpkg-shlibdeps from what the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"

# The contents, as the install into /usr lays them out.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
if ! diff <(cd "$work/root" && find . ! -type d | sort) \
  <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort); then
  fail "the package holds other files than the install (< installed, > packaged)"
fi

# lintian: the notes left are those docs/installing.md explains (the programs' unneeded
# .comment section, hardening that Debian's own build flags would add, and
# a "spelling error" made of two messages that lie side by side in the
# program).
if command -v lintian >/dev/null; then
  lintian --display-info --pedantic "$deb" 2>/dev/null | sed 's/ \[.*//' | sort -u >"$work/lintian"
  explained='^I: spinword: (binary-has-unneeded-section \.comment|hardening-no-bindnow|hardening-no-fortify-functions|spelling-error-in-binary (onthe on the|withe with|nam name))$'
  if grep -Ev "$explained" "$work/lintian" >"$work/unexplained"; then
    cat "$work/unexplained" >&2
    fail "lintian has notes docs/installing.md does not explain"
  fi
else
  echo "not checked: lintian is not installed" >&2
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "the package $(basename "$deb") holds the install and depends on: $depends"
