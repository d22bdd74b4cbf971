#!/bin/sh
# kov8130-cli suite on two virtual KTUs at 1000 times real speed: what a test costs beyond its own
# state times, with answer-driven waits against the fixed waits, and the tool's memory over a long
# library.
#
#   bench/suite-bench.sh [BUILD_DIR]
#
# Libraries: the delivered one (data/library, 12 tests) and a generated one of 100 two-state tests
# (bench/make-library.py: a 0.5 s load state, then a fault that trips after 0.1 s or is held 0.3 s).
# At --speed 1000 a test's own state times are under a millisecond, so the time per test is nearly
# all link overhead: the status checks, the firmware query, the download and the waits around them.
# "per test" is the wall time divided by the tests (two KTUs side by side); "per test on a KTU"
# doubles it (the time one KTU spends on one test). Target: under 0.2 s per test with answer-driven
# waits. Memory: the tool's peak resident size over 20 and over 100 tests (flat: about the same).
set -eu

BUILD=${1:-build}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
CLI=$(cd "$BUILD/bin" && pwd)/kov8130-cli
[ -x "$CLI" ] && [ -x "$(dirname "$CLI")/ktu-sim" ] || { echo "build kov8130-cli and ktu-sim in $BUILD first" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed to write the generated library" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
python3 "$SOURCE/bench/make-library.py" --generated 100 "$WORK/generated 100"
python3 "$SOURCE/bench/make-library.py" --generated 20 "$WORK/generated 20"
export KOV_KTU_SIM_ARGS="--speed 1000"

# run LIBRARY WAITS: prints "seconds peak-kB tests"
run() {
  tests=$(find "$1" -name '*.rta' | wc -l)
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$CLI" suite "$1" --virtual --jobs 2 --waits "$2" \
    --uut "$SOURCE/data/zaviriz5.uut" >"$WORK/out" 2>&1 || { cat "$WORK/out" >&2; exit 1; }
  echo "$(cat "$WORK/time") $tests"
}

# Own state times at speed 1000, summed over the library, in seconds (0.6 s or 0.8 s per generated
# test, about 15 s for the delivered library).
report() {
  # $1 name, $2 seconds, $3 peak kB, $4 tests, $5 own state seconds of all tests
  awk -v name="$1" -v s="$2" -v kb="$3" -v n="$4" -v own="$5" 'BEGIN {
    beyond = (s - own / 2) / n
    printf "%-34s %3d tests %7.2f s  %6.3f s per test  %6.3f s per test on a KTU  peak %6d kB\n", name, n, s, beyond, 2 * beyond, kb
  }'
}

echo "kov8130-cli suite --virtual --jobs 2, ktu-sim --speed 1000"
for waits in answer fixed; do
  set -- $(run "$SOURCE/data/library" "$waits")
  report "delivered library, $waits waits" "$1" "$2" "$3" 0.015
  eval "delivered_$waits=$1"
  set -- $(run "$WORK/generated 100" "$waits")
  report "generated 100, $waits waits" "$1" "$2" "$3" 0.07
  eval "generated_$waits=$1"
  eval "peak100_$waits=$2"
done
set -- $(run "$WORK/generated 20" answer)
report "generated 20, answer waits" "$1" "$2" "$3" 0.014
awk -v a="$generated_answer" -v f="$generated_fixed" -v da="$delivered_answer" -v df="$delivered_fixed" \
  -v p20="$2" -v p100="$peak100_answer" 'BEGIN {
  printf "fixed / answer-driven waits: generated %.1f times, delivered %.1f times\n", f / a, df / da
  printf "peak memory over 100 tests / over 20 tests: %.2f\n", p100 / p20
}'
