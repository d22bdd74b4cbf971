#!/usr/bin/env bash
# Short smoke run of every fuzz target, as many at once as there are cores:
#   fuzz/smoke.sh BUILD_DIR SECONDS
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

run_one() {
  local target=$1 name work
  name=$(basename "$target"); name=${name#fuzz_}
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  [ -d "$here/corpus/$name" ] && cp -r "$here/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  if (cd "$work" && "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$work/corpus" >"$work/log.txt" 2>&1); then
    echo "-- fuzz_$name: $seconds s, no fault"
    rm -rf "$work"
  else
    echo "-- fuzz_$name found a fault (inputs kept in $work):"; tail -40 "$work/log.txt"
    return 1
  fi
}

status=0
pids=()
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  run_one "$target" &
  pids+=($!)
  if ((${#pids[@]} >= jobs)); then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
