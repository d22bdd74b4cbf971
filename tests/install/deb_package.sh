#!/usr/bin/env bash
# The Debian package: built, checked by lintian at the pedantic level (no errors, no warnings),
# installed into a throw-away dpkg root, used from there (kov8130-cli checks a delivered sample) and
# purged without leftovers.
# usage: deb_package.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export XDG_DATA_HOME=$work/home/share KOV_SETTINGS_DIR=$work/home/settings
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.out" || fail "cpack: $(cat "$work/cpack.out")"
deb=$(ls "$work"/pkg/kov8130_*_amd64.deb)
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "no Qt runtime dependency: $(dpkg-deb --field "$deb" Depends)"

if command -v lintian >/dev/null; then
  lintian --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 || true
  if grep -q '^[EW]:' "$work/lintian.out"; then fail "lintian: $(grep '^[EW]:' "$work/lintian.out")"; fi
fi

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The throw-away root knows none of the Qt packages; the host has them.
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$work/dpkg.out" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.out")"
[ -x "$root/usr/bin/kov8130" ] || fail "program not installed"
[ -x "$root/usr/libexec/kov8130/kov8130-unwise" ] && [ ! -e "$root/usr/bin/kov8130-unwise" ] || fail "the remover is not in libexec"
[ ! -e "$root/usr/share/kov8130/install-record" ] || fail "the package holds an installation record"
if command -v help2man >/dev/null; then
  for program in kov8130 kov8130-cli ktu-sim kov8130-uninstall kov8130-unwise; do
    [ -s "$root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page of $program"
  done
fi
# The long description: every line after the summary indented by exactly one blank.
dpkg-deb --field "$deb" Description | tail -n +2 | grep -qv '^ [^ ]' && fail "description: $(dpkg-deb --field "$deb" Description)"
(cd "$work" && "$root/usr/bin/kov8130-cli" check "$root/usr/share/kov8130/samples/overcurrent.rta") || fail "check of an installed sample"

dpkg --root="$root" --force-depends --force-not-root --purge kov8130 >>"$work/dpkg.out" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.out")"
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$root/var/lib/dpkg*")
[ -z "$left" ] || fail "left after purge: $left"
echo "deb package: ok ($(basename "$deb"))"
