#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the normal build, the same suite
# under AddressSanitizer + UndefinedBehaviorSanitizer, the link tests under ThreadSanitizer (the ASCII
# download's worker thread), and a short smoke run of every fuzz target.
#
# The tests spend most of their time waiting on the KTU's pauses and time-outs. So the next builds
# compile beside the tests at the lowest CPU priority (nice 19): the tests keep the CPU they need, the
# builds take what the tests leave.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
# As many tests at once as cores (KOV_TEST_JOBS overrides): the link tests measure the KTU's
# answers against time-outs, and with twice as many tests as cores a loaded machine made them miss
# (an XModem start handshake repeated, a refused download answered after the wait).
test_jobs=${KOV_TEST_JOBS:-$jobs}
fuzz_seconds=${FUZZ_SECONDS:-15}
start=$SECONDS
say() { echo "== $* (at $((SECONDS - start)) s)"; }

# Background work runs in a process group of its own, so that a failure stops it too.
set -m
logs=$(mktemp -d)
background=""
stop_background() {
  if [ -n "$background" ]; then
    kill -- "-$background" 2>/dev/null || true
    wait "$background" 2>/dev/null || true
    background=""
  fi
}
trap stop_background EXIT
trap 'stop_background; exit 143' INT TERM
# Waits for the background work and shows its log without the build's progress lines; on failure
# shows the end of its log and stops.
finish_background() {
  local log=$1
  if ! wait "$background"; then
    background=""
    echo "-- failed; the end of its log:"
    tail -n 150 "$log"
    exit 1
  fi
  background=""
  grep -v '^\[[0-9]*/[0-9]*\]' "$log" || true
}

say "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"

say "tests; beside them the AddressSanitizer build"
nice -n 19 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON -DKOV_BENCH=OFF >/dev/null
nice -n 19 cmake --build build-asan -j "$jobs" >"$logs/asan-build.log" 2>&1 &
background=$!
ctest --test-dir build --output-on-failure -j "$test_jobs"
say "waiting for the AddressSanitizer build"
finish_background "$logs/asan-build.log"

say "tests under AddressSanitizer + UndefinedBehaviorSanitizer; beside them the link tests under ThreadSanitizer and the fuzz smoke run"
(
  # ThreadSanitizer: only what the link tests need, the ASCII download's worker thread among them.
  nice -n 19 cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOV_TSAN=ON -DKOV_BENCH=OFF >/dev/null
  nice -n 19 cmake --build build-tsan -j "$jobs" --target test_link_fake_ktu
  echo "-- link tests under ThreadSanitizer"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -R '^test_link_fake_ktu$'
  if [ -d fuzz ]; then
    CC=clang CXX=clang++ nice -n 19 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKOV_FUZZ=ON -DKOV_GUI=OFF -DKOV_BENCH=OFF >/dev/null
    nice -n 19 cmake --build build-fuzz -j "$jobs"
    echo "-- fuzz smoke run: $fuzz_seconds s per target"
    nice -n 19 ./fuzz/smoke.sh build-fuzz "$fuzz_seconds"
  fi
) >"$logs/beside.log" 2>&1 &
background=$!
# The normal run's test times let ctest start the longest tests first.
mkdir -p build-asan/Testing/Temporary
cp build/Testing/Temporary/CTestCostData.txt build-asan/Testing/Temporary/ 2>/dev/null || true
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$test_jobs"
say "waiting for the ThreadSanitizer tests and the fuzz smoke run"
finish_background "$logs/beside.log"
rm -rf "$logs"
say "all tests passed"
