#!/usr/bin/env python3
"""Differential check of kov8130-cli's test-file commands against rta_reference.py.

usage: run_rta_crosscheck.py CLI [--cases N] [--seed S] [--uut DB] [--keep DIR] [--verbose] [--literal]
                             [--all-commands] [--jobs N]

Every case is a random test file (both layouts, odd but legal spellings, values at the edges of their
ranges), a malformed variant of one, or a faulty relay database. The CLI's "check", "convert",
"convert --old" and "states" are run on it and their exit codes, messages and output files are
compared byte for byte with what the reference expects. Exit status 0 when everything agrees.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True   # no cache files in the source tree

import rta_generator as gen  # noqa: E402
import rta_reference as ref  # noqa: E402

TOO_MANY = "Total state number can not exceed 255."
OP_FLAGS = {ref.APPEND: "--append", ref.DELETE: "--delete", ref.MOVE: "--move", ref.INSERT: "--insert",
            ref.COPY: "--copy"}


class Expected:
    def __init__(self, code, stdout="", stderr="", output=None):
        self.code, self.stdout, self.stderr, self.output = code, stdout, stderr, output


def load_or_fail(data, path, names):
    status, test, _ = ref.load(data, names)
    if status:
        return None, Expected(1, stderr=ref.shown(status, path))
    return test, None


def expect_check(data, path, names):
    test, failure = load_or_fail(data, path, names)
    if failure:
        return failure
    if not ref.check_next_states(test):
        return Expected(1, stderr=ref.MESSAGES[20029])
    return Expected(0, stdout="OK")


def expect_convert(data, path, names, old):
    test, failure = load_or_fail(data, path, names)
    if failure:
        return failure
    return Expected(0, output=ref.save_old(test) if old else ref.save_new(test))


def expect_states(data, path, names, op, frm, to):
    test, failure = load_or_fail(data, path, names)
    if failure:
        return failure
    c = len(test.states)
    if op == ref.APPEND and c >= 255:
        return Expected(1, stderr=TOO_MANY + "\nAppend operation failed. ")
    if op == ref.COPY and c >= 255:
        return Expected(1, stderr=TOO_MANY + "\nThis state can not be copied.")
    if op in (ref.DELETE, ref.MOVE) and c <= 1:
        return Expected(1, stderr=ref.MESSAGES[20065])
    status = ref.edit_state_list(test, op, frm, to)
    if status:
        return Expected(1, stderr=ref.MESSAGES[status])
    return Expected(0, output=ref.save_new(test))


def run(cli, args, out_path):
    p = subprocess.run([cli] + args, capture_output=True, timeout=60)
    output = None
    if out_path and os.path.exists(out_path):
        with open(out_path, "rb") as f:
            output = f.read()
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), output


def first_difference(a, b):
    la, lb = ref.split_lines(a), ref.split_lines(b)
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else "<end>"
        y = lb[i] if i < len(lb) else "<end>"
        if x != y:
            return i + 1, x, y
    return None, "(line ends differ)", ""


def compare(expected, got):
    code, out, err, output = got
    problems = []
    if code != expected.code:
        problems.append("exit %d, expected %d" % (code, expected.code))
    if out.rstrip("\n") != expected.stdout:
        problems.append("stdout %r, expected %r" % (out, expected.stdout))
    if err.rstrip("\n") != expected.stderr:
        problems.append("stderr %r, expected %r" % (err.rstrip("\n"), expected.stderr))
    if expected.output is not None and output != expected.output:
        if output is None:
            problems.append("no output file")
        else:
            line, x, y = first_difference(expected.output, output)
            problems.append("output differs at line %s: reference %r, cli %r" % (line, x, y))
    return problems


def random_edit(rng, count):
    op = rng.choice([ref.APPEND, ref.DELETE, ref.MOVE, ref.INSERT, ref.COPY])
    n = rng.randint(1, max(1, count))
    if op == ref.APPEND:
        return op, 1, count + 1, []
    if op == ref.DELETE:
        return op, n, 0, [str(n)]
    if op == ref.INSERT:
        return op, 1, n, [str(n)]
    if op == ref.MOVE:
        m = rng.randint(1, count) if rng.random() < 0.9 else count + rng.randint(1, 3)
        return op, n, m, ["%d:%d" % (n, m)]
    # Copying to the position of the last state itself is left open by the editing rules; the editor
    # passes 1..count and count + 1.
    m = rng.choice([rng.randint(1, count + 1), count + 1, 1])
    if m == count:
        m = count + 1
    return op, n, m, ["%d:%d" % (n, m)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--cases", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--uut", default=os.path.join(HERE, "..", "..", "data", "zaviriz5.uut"))
    ap.add_argument("--keep", help="folder that receives the files of every disagreeing case")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--all-commands", action="store_true",
                    help="run check, convert, convert --old and states on every case (default: two of them)")
    ap.add_argument("--jobs", type=int, default=4, help="commands run at the same time")
    ap.add_argument("--literal", action="store_true",
                    help="expect the plain file rules where the program deliberately writes otherwise")
    args = ap.parse_args()
    ref.LITERAL = args.literal

    cli = os.path.abspath(args.cli)
    uut = os.path.abspath(args.uut)
    names = ref.load_uut_names(uut)
    relays = gen.read_uut_types(uut)
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="rta-crosscheck-")
    failures, runs = 0, 0
    jobs = []
    try:
        for case in range(args.cases):
            kind = rng.random()
            layout = rng.choice(["new", "old"])
            big = rng.random() < 0.03
            plan = gen.random_plan(rng, relays, max_states=rng.choice([2, 8, 8, 30]))
            if big:
                plan.states = [gen.random_state(rng, plan, 255) for _ in range(rng.choice([254, 255, 256]))]
                plan.memo = plan.memo[:3]
            data = gen.encode(rng, gen.spell(rng, plan, layout))
            db, db_names = uut, names
            if kind < 0.3:
                data = gen.malformed(rng, data)
            elif kind < 0.35:
                db = os.path.join(work, "case%d.uut" % case)
                with open(db, "wb") as f:
                    f.write(gen.bad_uut(rng, uut))
            path = os.path.join(work, "case%d.rta" % case)
            with open(path, "wb") as f:
                f.write(data)

            if db != uut:
                try:
                    db_names = ref.load_uut_names(db)
                except ref.LoadError as e:
                    db_names = None
                    jobs.append((case, layout, kind, path, db, "check", ["check", path, "--uut", db], None,
                                 Expected(1, stderr=ref.shown(e.status, db))))
            if db_names is not None:
                status, test, _ = ref.load(data, db_names)
                count = len(test.states) if status == 0 else 1
                op, frm, to, op_args = random_edit(rng, count)
                out = os.path.join(work, "out%d-%%d.rta" % case)
                candidates = [
                    ("check", ["check", path], None, expect_check(data, path, db_names)),
                    ("convert", ["convert", path, "-o", out % 1], out % 1,
                     expect_convert(data, path, db_names, False)),
                    ("convert --old", ["convert", path, "-o", out % 2, "--old"], out % 2,
                     expect_convert(data, path, db_names, True)),
                    ("states " + OP_FLAGS[op] + " " + " ".join(op_args),
                     ["states", path, "-o", out % 3, OP_FLAGS[op]] + op_args, out % 3,
                     expect_states(data, path, db_names, op, frm, to)),
                ]
                if not args.all_commands:
                    # One command of the three that write, and "check" now and then, keep a run short.
                    candidates = [c for i, c in enumerate(candidates)
                                  if i == 1 + rng.randrange(3) or (i == 0 and rng.random() < 0.3)]
                for title, cli_args, out_path, expected in candidates:
                    jobs.append((case, layout, kind, path, db, title, cli_args + ["--uut", db], out_path, expected))

        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda job: run(cli, job[6], job[7]), jobs))
        for job, got in zip(jobs, results):
            case, layout, kind, path, db, title, cli_args, out_path, expected = job
            runs += 1
            problems = compare(expected, got)
            if problems:
                failures += 1
                print("case %d (%s layout, %s): %s" % (case, layout, "malformed" if kind < 0.3 else "valid", title))
                for p in problems:
                    print("    " + p)
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(path, os.path.join(args.keep, "case%d.rta" % case))
                    if db != uut:
                        shutil.copy(db, os.path.join(args.keep, "case%d.uut" % case))
                    if expected.output is not None:
                        with open(os.path.join(args.keep, "case%d.expected" % case), "wb") as f:
                            f.write(expected.output)
            elif args.verbose:
                print("case %d: %s agrees" % (case, title))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d cases, %d command runs, %d disagreements" % (args.cases, runs, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
