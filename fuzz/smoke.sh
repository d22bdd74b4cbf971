#!/usr/bin/env bash
# Short smoke run of every fuzz target: fuzz/smoke.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$here/corpus/$name" ] && cp -r "$here/corpus/$name/." "$work/" 2>/dev/null || true
  echo "-- fuzz_$name for $seconds s"
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$work" >"$work/log.txt" 2>&1); then
    echo "fuzz_$name found a fault:"; tail -40 "$work/log.txt"; status=1
  fi
  rm -rf "$work"
done
exit $status
