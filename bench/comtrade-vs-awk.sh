#!/bin/sh
# CPU time of compiling a state that plays 12 channels of a 60 s record at 4000 samples/s (240,000
# lines, about 21 MB of ASCII .dat; bench_compiler's BM_CompileComtrade12Channels4000x60s) against one
# pass of awk over the same .dat summing one column ("mawk -F, '{s+=$3} END{print s}'", and the
# same with whatever "awk" is). Target: the compile takes no more CPU time than one awk pass.
#
#   bench/comtrade-vs-awk.sh [BUILD_DIR] [ROUNDS]
#
# CPU time (user + system), not wall time: the machine may be shared. Rounds interleave the compile
# and the awk passes so that a busy spell hits both; the medians are compared.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-5}
BENCH=$(cd "$BUILD/bin" && pwd)/bench_compiler
[ -x "$BENCH" ] || { echo "missing $BENCH (configure with -DKOV_BENCH=ON and build bench_compiler)" >&2; exit 2; }
command -v mawk >/dev/null || { echo "mawk is needed" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

python3 - "$BENCH" "$WORK" "$ROUNDS" <<'EOF'
import json, os, resource, statistics, subprocess, sys

bench, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
dat = os.path.join(work, "wide4000x60.dat")
awk_program = "{s+=$3} END{print s}"
awks = [("mawk", ["mawk", "-F,", awk_program, dat]),
        ("awk (" + os.path.realpath(subprocess.run(["sh", "-c", "command -v awk"], capture_output=True,
                                                   text=True).stdout.strip()) + ")",
         ["awk", "-F,", awk_program, dat])]

def child_cpu_ms(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return 1000.0 * ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))

compile_ms, awk_ms = [], {name: [] for name, _ in awks}
env = dict(os.environ, KOV_BENCH_FOLDER=work)
for r in range(rounds):
    out = subprocess.run([bench, "--benchmark_filter=BM_CompileComtrade12Channels4000x60s",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True, env=env).stdout
    run = json.loads(out)["benchmarks"][0]
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[run["time_unit"]]
    compile_ms.append(run["cpu_time"] * factor)
    for name, command in awks:
        awk_ms[name].append(child_cpu_ms(command))
    print("round %d: compile %.1f ms, %s" % (r + 1, compile_ms[-1],
          ", ".join("%s %.1f ms" % (name, awk_ms[name][-1]) for name, _ in awks)), flush=True)

print(".dat: %.2f MB, script: %.2f MB, compile peak RSS growth %.1f MB" %
      (os.path.getsize(dat) / 1e6, run["script_MB"], run["peak_rss_growth_MB"]))
median = statistics.median(compile_ms)
print("compile: median %.1f ms CPU (min %.1f)" % (median, min(compile_ms)))
for name, _ in awks:
    m = statistics.median(awk_ms[name])
    print("%s one pass: median %.1f ms CPU (min %.1f); compile / awk = %.2f" % (name, m, min(awk_ms[name]), median / m))
EOF
