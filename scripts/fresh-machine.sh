#!/usr/bin/env bash
# Runs the README's two set-up commands on a machine that has never had any of
# SPINWORD's packages: a minimal Debian bookworm tree made with debootstrap,
# this checkout's last commit copied into root's private home folder in it, and
#   ./play.sh --version, a scripted game through ./play.sh --headless, ./test.sh
# run there under chroot, with /proc, /sys and /dev mounted. Needs root and the
# network to the Debian mirror that apt on this machine already uses.
#   scripts/fresh-machine.sh [TREE]     (default: ${TMPDIR:-/tmp}/spinword-fresh)
#   scripts/fresh-machine.sh --play-only [TREE]   skips ./test.sh
# TREE is made anew each time; it is left in place afterwards for a look.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/setup.sh"

run_tests=yes
if [ "${1:-}" = --play-only ]; then
  run_tests=no
  shift
fi
tree=${1:-${TMPDIR:-/tmp}/spinword-fresh}
tree=$(realpath -m "$tree")
case $tree in / | "") echo "fresh-machine: no tree at $tree" >&2 && exit 2 ;; esac

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine: debootstrap and chroot need root" >&2
  exit 1
fi
ensure_packages debootstrap

# The Debian mirror apt uses here: the first source of the bookworm suite, in
# either the one-line or the deb822 form.
mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk '$1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $(i + 1) == "bookworm") { print $i; exit } }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        uri = ""; ours = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { split($i, u, /[ \t]+/); uri = u[2] }
          if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] == "bookworm") ours = 1 }
        }
        if (ours && uri != "") { print uri; exit }
      }' "$file"
  done
}
source_uri=$(mirror | head -n 1)
if [ -z "$source_uri" ]; then
  echo "fresh-machine: apt's sources name no mirror for bookworm" >&2
  exit 1
fi

unmount_all() {
  local m
  for m in dev sys proc; do
    if mountpoint -q "$tree/$m"; then umount -R "$tree/$m" || umount -R -l "$tree/$m"; fi
  done
}
trap unmount_all EXIT

unmount_all
rm -rf "$tree"
# What is tested is the last commit, taken now: later edits do not reach it.
git -C "$here" archive --format=tar HEAD >"$tree.src.tar"
mkdir -p "$tree"
echo "== debootstrap --variant=minbase bookworm from apt's mirror"
start=$SECONDS
debootstrap --variant=minbase bookworm "$tree" "$source_uri" >"$tree.debootstrap.log" 2>&1 ||
  {
    tail -20 "$tree.debootstrap.log" >&2
    exit 1
  }
echo "   $((SECONDS - start)) s"

mount -t proc proc "$tree/proc"
mount --rbind /sys "$tree/sys"
mount --make-rslave "$tree/sys"
mount --rbind /dev "$tree/dev"
mount --make-rslave "$tree/dev"
cp /etc/resolv.conf "$tree/etc/resolv.conf"

# The checkout as committed, in a folder that only root may enter.
chmod 700 "$tree/root"
mkdir -p "$tree/root/spinword"
tar -xf "$tree.src.tar" -C "$tree/root/spinword"

inside() {
  chroot "$tree" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CI="${CI:-}" /bin/bash -c "cd /root/spinword && $1"
}

step() {
  local what=$1
  echo "== $what"
  start=$SECONDS
  if inside "$what" >"$tree.log" 2>&1; then
    echo "   exit 0 in $((SECONDS - start)) s"
  else
    local status=$?
    echo "   exit $status in $((SECONDS - start)) s; the last lines:"
    tail -30 "$tree.log" | sed 's/^/   /'
    exit 1
  fi
}

step "./play.sh --version"
tail -n 1 "$tree.log" | sed 's/^/   /'
step "printf 'N N 1 \"ANN\" <Enter> <wait 6> <F1> <wait 5>' | ./play.sh --headless --keys - --screen-text /tmp/screen.txt && cat /tmp/screen.txt"
grep -E 'ANN|[$]' "$tree.log" | head -n 3 | sed 's/^/   /'
if [ "$run_tests" = yes ]; then
  step "./test.sh"
  grep -E 'tests passed|passed, .* failed|nothing found' "$tree.log" | sed 's/^/   /'
fi
echo "The README's commands work on a fresh bookworm tree ($tree)."
