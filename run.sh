#!/usr/bin/env bash
# Installs what is missing, builds, and starts KOV-8130.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: KOV-8130 is a desktop program. Start it from a desktop session, or" >&2
  echo "  xvfb-run -s '-screen 0 1366x768x24' ./run.sh   to run it on a virtual screen." >&2
  exit 1
fi
# The program runs from its own folder, where the relay databases and the samples are.
exec build/bin/kov8130 "$@"
