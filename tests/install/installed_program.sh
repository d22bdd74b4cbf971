#!/usr/bin/env bash
# An installation into a throw-away prefix, made read-only, works as a user's program: the
# command-line tool checks and compiles a delivered sample and runs it on the installed virtual
# KTU, writing only into the user's data folder. The uninstaller in "WISE" mode with the install
# log of `cmake --install` then leaves the prefix empty, and the next log-in's run-once entry
# removes the rest.
# usage: installed_program.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
export XDG_DATA_HOME=$work/home/share XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export KOV_SETTINGS_DIR=$work/home/settings QT_QPA_PLATFORM=offscreen
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$build/install_manifest.txt" "$work/install.log"
chmod -R a-w "$prefix"
trap 'chmod -R u+w "$work" 2>/dev/null || true; [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true' EXIT

cd "$work"
samples=$prefix/share/kov8130/samples
"$prefix/bin/kov8130-cli" check "$samples/overcurrent.rta" || fail "check of an installed sample"

# The virtual KTU of the installation, and a run through it.
"$prefix/bin/ktu-sim" --link "$work/ktu" --speed 20 >"$work/sim.out" &
sim=$!
for _ in $(seq 50); do grep -q ready "$work/sim.out" && break; sleep 0.1; done
grep -q ready "$work/sim.out" || fail "ktu-sim did not start"
"$prefix/bin/kov8130-cli" run "$samples/overcurrent.rta" --port "$work/ktu" -o "$work/overcurrent.rtr" >"$work/run.out" \
  || fail "run on ktu-sim: $(cat "$work/run.out")"
kill "$sim"; wait "$sim" 2>/dev/null || true; sim=
[ -s "$work/overcurrent.rtr" ] || fail "no results"
[ -f "$XDG_DATA_HOME/KOV/KOV-8130/data/temp.rtp" ] || fail "the script is not in the user's data folder"

# Removal.
chmod -R u+w "$prefix"
"$prefix/bin/kov8130-uninstall" "$prefix/bin/kov8130-unwise,$work/install.log" WISE
left=$(find "$prefix" -mindepth 1)
[ -z "$left" ] || fail "left in the prefix: $left"
entry=$XDG_CONFIG_HOME/autostart/kov8130-uninstall-runonce.desktop
[ -f "$entry" ] || fail "no run-once entry"
[ -f "$work/Install.log" ] || fail "no edited log"
# The next log-in: the entry's command as written ("<copy> /S /Z <log>"), then the entry goes.
copy=$XDG_CACHE_HOME/kov8130-uninstall/Unwise
grep -qxF "X-KOV8130-RunOnce=$copy /S /Z $work/Install.log" "$entry" || fail "run-once entry: $(cat "$entry")"
"$copy" /S /Z "$work/Install.log"
[ ! -e "$copy" ] || fail "the remover's copy stayed"
[ ! -e "$work/Install.log" ] || fail "the log stayed"
echo "installed program: ok"
