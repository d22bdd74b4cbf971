#!/usr/bin/env bash
# An installation into a throw-away prefix, made read-only, works as a user's program: every
# program answers --help and --version without a display, the command-line tool checks and
# compiles a delivered sample and runs it on the installed virtual KTU, writing only into the user's
# data folder, and refuses at once a run whose results it could not save. The uninstaller in "WISE"
# mode with the install log of `cmake --install`, given lines that lead outside, then leaves the
# prefix empty and the files outside in place, and the next log-in's run-once entry removes the rest.
# usage: installed_program.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
version=$(sed -n 's/^project(KOV8130 VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
export XDG_DATA_HOME=$work/home/share XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export KOV_SETTINGS_DIR=$work/home/settings QT_QPA_PLATFORM=offscreen
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null 2>"$work/install.err" || fail "install: $(cat "$work/install.err")"
cp "$build/install_manifest.txt" "$work/install.log"
chmod -R a-w "$prefix"
trap 'chmod -R u+w "$work" 2>/dev/null || true; [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true' EXIT

cd "$work"
for program in bin/kov8130 bin/kov8130-cli bin/ktu-sim bin/kov8130-uninstall libexec/kov8130/kov8130-unwise; do
  name=$(basename "$program")
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/$program" --help 2>"$work/err") || fail "$name --help: $(cat "$work/err")"
  [ -n "$out" ] && [ ! -s "$work/err" ] || fail "$name --help: nothing on standard output, or something on standard error"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/$program" --version 2>"$work/err") || fail "$name --version"
  [ "$out" = "$name $version" ] || fail "$name --version: $out"
  if command -v help2man >/dev/null; then
    [ -s "$prefix/share/man/man1/$name.1.gz" ] || fail "no manual page of $name"
  fi
done
[ ! -e "$prefix/bin/kov8130-unwise" ] || fail "the remover is on the PATH"
set +e
"$prefix/bin/kov8130-cli" --no-such-option >/dev/null 2>"$work/err"; code=$?
"$prefix/libexec/kov8130/kov8130-unwise" --no-such-option >/dev/null 2>>"$work/err"; code2=$?
set -e
[ $code = 2 ] && [ $code2 = 2 ] && [ -s "$work/err" ] || fail "usage errors: exit $code/$code2"

samples=$prefix/share/kov8130/samples
"$prefix/bin/kov8130-cli" check "$samples/overcurrent.rta" || fail "check of an installed sample"

# The virtual KTU of the installation, and a run through it.
"$prefix/bin/ktu-sim" --link "$work/ktu" --speed 20 >"$work/sim.out" &
sim=$!
for _ in $(seq 50); do grep -q ready "$work/sim.out" && break; sleep 0.1; done
grep -q ready "$work/sim.out" || fail "ktu-sim did not start"
"$prefix/bin/kov8130-cli" run "$samples/overcurrent.rta" --port "$work/ktu" -o "$work/overcurrent.rtr" >"$work/run.out" \
  || fail "run on ktu-sim: $(cat "$work/run.out")"
# Results that cannot be saved: refused before the KTU is asked anything.
if "$prefix/bin/kov8130-cli" run "$samples/overcurrent.rta" --port "$work/ktu" -o "$work/no-folder/x.rtr" >"$work/run2.out" 2>&1; then
  fail "a run whose results cannot be saved"
fi
grep -q "cannot write the results file" "$work/run2.out" || fail "run without a results folder: $(cat "$work/run2.out")"
if [ "$(id -u)" != 0 ]; then
  # The default results file beside an installed sample, in the read-only prefix.
  if "$prefix/bin/kov8130-cli" run "$samples/overcurrent.rta" --port "$work/ktu" >"$work/run3.out" 2>&1; then
    fail "a run into the read-only prefix"
  fi
  grep -q "cannot write the results file" "$work/run3.out" || fail "read-only prefix: $(cat "$work/run3.out")"
fi
kill "$sim"; wait "$sim" 2>/dev/null || true; sim=
[ -s "$work/overcurrent.rtr" ] || fail "no results"
[ -f "$XDG_DATA_HOME/KOV/KOV-8130/data/temp.rtp" ] || fail "the script is not in the user's data folder"

# Removal, with a log that also names files outside the installation.
chmod -R u+w "$prefix"
mkdir -p "$work/outside/sub"
echo canary >"$work/outside/sub/canary"
echo >>"$work/install.log"  # cmake ends its list without a line end
printf '%s\n' "$work/outside/sub/canary" "$prefix/../outside/sub/canary" >>"$work/install.log"
"$prefix/bin/kov8130-uninstall" "$prefix/libexec/kov8130/kov8130-unwise,$work/install.log" WISE 2>"$work/uninstall.err"
[ "$(cat "$work/outside/sub/canary")" = canary ] || fail "a file outside the installation was removed"
grep -q "outside the installation folder" "$work/uninstall.err" || fail "the kept lines are not listed: $(cat "$work/uninstall.err")"
left=$(find "$prefix" -mindepth 1)
[ -z "$left" ] || fail "left in the prefix: $left"
entry=$XDG_CONFIG_HOME/autostart/kov8130-uninstall-runonce.desktop
[ -f "$entry" ] || fail "no run-once entry"
[ -f "$work/Install.log" ] || fail "no edited log"
# The next log-in: the entry's command as written ("<copy> /S /Z <log>"), then the entry goes.
copy=$XDG_CACHE_HOME/kov8130-uninstall/Unwise
grep -qxF "X-KOV8130-RunOnce=$copy /S /Z $work/Install.log" "$entry" || fail "run-once entry: $(cat "$entry")"
"$copy" /S /Z "$work/Install.log" 2>/dev/null || true
[ "$(cat "$work/outside/sub/canary")" = canary ] || fail "the run-once removed a file outside the installation"
[ ! -e "$copy" ] || fail "the remover's copy stayed"
[ ! -e "$work/Install.log" ] || fail "the log stayed"
echo "installed program: ok"
