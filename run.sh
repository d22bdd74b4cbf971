#!/usr/bin/env bash
# Installs what is missing, builds, and starts KOV-8130.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/kov8130 ]; then
  exec build/bin/kov8130 "$@"
fi
# Until the main window is built, show the delivered sample test through the command line.
exec build/bin/kov8130-cli check build/bin/samples/overcurrent.rta
