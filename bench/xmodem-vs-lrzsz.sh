#!/bin/sh
# XModem-1K speed of the link against lrzsz, side by side on the same kind of line, and the ASCII
# download's hand-over rate.
#
#   bench/xmodem-vs-lrzsz.sh [BUILD_DIR] [ROUNDS]
#
# Each round sends the same 2 MB script twice to lrzsz's receiver "rx -c" over a pair of
# pseudo-terminals joined by kov-line-relay (no faults): once with our sender (xmodem-send), once with
# lrzsz's own "sx -k". A transfer's time runs from the sender's start until rx has written the whole
# file and exited. rx purges its input right after each ACK, so a block that arrives in that moment
# is lost and costs rx's 1 s read time-out (-t 10) and a NAK, whoever sent it; on a busy machine
# this decides the figures, so several rounds are timed. The target: ours takes at most 1.1 times as long as sx -k. Then ascii-handover
# times a 1 MB ASCII download (target: at least 20,000 characters per second).
set -eu

BUILD=${1:-build}
ROUNDS=${2:-3}
BIN=$(cd "$BUILD/bin" && pwd)
for tool in xmodem-send kov-line-relay ascii-handover; do
  [ -x "$BIN/$tool" ] || { echo "missing $BIN/$tool (build the bench targets first)" >&2; exit 2; }
done
command -v rx >/dev/null && command -v sx >/dev/null || { echo "lrzsz (rx, sx) is needed" >&2; exit 2; }

WORK=$(mktemp -d)
RELAY=
cleanup() {
  [ -n "$RELAY" ] && kill "$RELAY" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# A primitive script of 2 MB, LF line ends.
awk 'BEGIN { print "NT"; print "FS01"; n = 0; size = 8;
             while (size < 2097152) { line = sprintf("AS%X%08X%04X3C", n % 12 + 1, (n * 2654435761) % 4294967296, n % 3600);
                                      print line; size += length(line) + 1; n++ } }' > "$WORK/script.rtp"
SIZE=$(wc -c < "$WORK/script.rtp")

now() { date +%s.%N; }

# One transfer: $1 = "ours" or "lrzsz". Prints the seconds.
transfer() {
  rm -f "$WORK/a" "$WORK/b" "$WORK/rx/script.rtp"
  mkdir -p "$WORK/rx"
  "$BIN/kov-line-relay" "$WORK/a" "$WORK/b" --create > "$WORK/relay.out" 2>&1 &
  RELAY=$!
  while ! grep -q ready "$WORK/relay.out" 2>/dev/null; do sleep 0.05; done
  ( cd "$WORK/rx" && exec rx -c -vv -t 10 script.rtp < "$WORK/b" > "$WORK/b" 2> "$WORK/rx.err" ) &
  RX=$!
  sleep 0.2
  START=$(now)
  if [ "$1" = ours ]; then
    "$BIN/xmodem-send" "$WORK/a" "$WORK/script.rtp" > "$WORK/send.out" 2>&1 &
  else
    ( cd "$WORK" && exec sx -k -q script.rtp < "$WORK/a" > "$WORK/a" 2> "$WORK/send.out" ) &
  fi
  SENDER=$!
  wait "$RX" || { echo "rx failed ($1):" >&2; cat "$WORK/rx.err" >&2; }
  END=$(now)
  # rx's last ACK can be lost as it flushes its terminal on exit; the sender need not see it.
  kill "$SENDER" 2>/dev/null || true
  wait "$SENDER" 2>/dev/null || true
  kill "$RELAY" 2>/dev/null || true
  wait "$RELAY" 2>/dev/null || true
  RELAY=
  GOT=$(wc -c < "$WORK/rx/script.rtp")
  [ "$GOT" -ge "$SIZE" ] && cmp -s -n "$SIZE" "$WORK/script.rtp" "$WORK/rx/script.rtp" ||
    { echo "transfer by $1 did not arrive intact ($GOT of $SIZE bytes)" >&2; exit 1; }
  # rx -vv says "Retry N: TIMEOUT" each time it waited its whole read time for a byte.
  TIMEOUTS=$(tr '\r' '\n' < "$WORK/rx.err" | grep -c 'TIMEOUT' || true)
  echo "$(echo "$END - $START" | bc) $TIMEOUTS"
}

echo "XModem-1K, $SIZE bytes to rx -c over a pseudo-terminal pair, $ROUNDS rounds (the first sender alternates)"
OURS_TOTAL=0
LRZSZ_TOTAL=0
OURS_TIMEOUTS=0
LRZSZ_TIMEOUTS=0
i=1
while [ "$i" -le "$ROUNDS" ]; do
  # Whoever goes first meets a machine that has just been idle; alternate so neither always does.
  if [ $((i % 2)) -eq 1 ]; then
    set -- $(transfer ours); OURS=$1; OT=$2
    set -- $(transfer lrzsz); LRZSZ=$1; LT=$2
  else
    set -- $(transfer lrzsz); LRZSZ=$1; LT=$2
    set -- $(transfer ours); OURS=$1; OT=$2
  fi
  printf '  round %d: ours %.3f s (%d rx time-outs), sx -k %.3f s (%d rx time-outs)\n' "$i" "$OURS" "$OT" "$LRZSZ" "$LT"
  OURS_TOTAL=$(echo "$OURS_TOTAL + $OURS" | bc)
  LRZSZ_TOTAL=$(echo "$LRZSZ_TOTAL + $LRZSZ" | bc)
  OURS_TIMEOUTS=$((OURS_TIMEOUTS + OT))
  LRZSZ_TIMEOUTS=$((LRZSZ_TIMEOUTS + LT))
  i=$((i + 1))
done
RATIO=$(echo "scale=3; $OURS_TOTAL / $LRZSZ_TOTAL" | bc)
printf 'XModem-1K: ours %.3f s, sx -k %.3f s in total; ratio %s (target <= 1.1)\n' "$OURS_TOTAL" "$LRZSZ_TOTAL" "$RATIO"
printf 'rx time-outs: ours %d, sx -k %d (target: ours no more than sx -k)\n' "$OURS_TIMEOUTS" "$LRZSZ_TIMEOUTS"

echo "ASCII download hand-over, 1 MB:"
"$BIN/ascii-handover" 1048576
