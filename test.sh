#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the normal build, the same suite
# under AddressSanitizer + UndefinedBehaviorSanitizer, and a short smoke run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
# As many tests at once as cores (KOV_TEST_JOBS overrides): the link tests measure the KTU's
# answers against time-outs, and with twice as many tests as cores a loaded machine made them miss
# (an XModem start handshake repeated, a refused download answered after the wait).
test_jobs=${KOV_TEST_JOBS:-$jobs}

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$test_jobs"

echo "== build and tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON -DKOV_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
# The normal run's test times let ctest start the longest tests first.
mkdir -p build-asan/Testing/Temporary
cp build/Testing/Temporary/CTestCostData.txt build-asan/Testing/Temporary/ 2>/dev/null || true
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$test_jobs"

if [ -d fuzz ]; then
  echo "== fuzz smoke run (${FUZZ_SECONDS:-15} s per target)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOV_FUZZ=ON -DKOV_GUI=OFF -DKOV_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs"
  ./fuzz/smoke.sh build-fuzz "${FUZZ_SECONDS:-15}"
fi
echo "== all tests passed"
