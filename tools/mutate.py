#!/usr/bin/env python3
"""Breaks one rule at a time and says whether a test notices.

Each edit names a file, a text found in it exactly once, its replacement, the test target that covers it and a
GoogleTest filter. The edits are applied one at a time to a scratch copy of the sources (never to this checkout),
the target is rebuilt, the filtered tests run, and the file is put back before the next edit. A test run that fails
means the edit was caught; one that passes means it survived.

    tools/mutate.py edits.json [--scratch DIR] [--jobs N] [--timeout S]

edits.json holds a list of objects:

    [{"rule": "critical hits of high-critical moves use the base speed",
      "file": "game/src/battle/rules/damage.cpp", "find": "speed & ~1", "replace": "speed",
      "target": "game_tests", "filter": "Damage*:CriticalHit*"}]

The scratch copy (build/mutate by default) is kept between runs: only changed sources are copied again and the
first run alone builds everything. Display tests need DISPLAY set, as for ctest.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def sync_sources(scratch):
    """Copies every tracked or new source file whose bytes differ into the scratch copy."""
    listed = subprocess.run(["git", "ls-files", "-z", "-co", "--exclude-standard"], cwd=ROOT, check=True,
                            capture_output=True).stdout.split(b"\0")
    copied = 0
    for raw in listed:
        if not raw:
            continue
        rel = raw.decode()
        src = os.path.join(ROOT, rel)
        if not os.path.isfile(src) or os.path.islink(src):
            continue
        dst = os.path.join(scratch, "src", rel)
        if os.path.isfile(dst) and os.path.getsize(dst) == os.path.getsize(src):
            with open(src, "rb") as a, open(dst, "rb") as b:
                if a.read() == b.read():
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copyfile(src, dst)
        copied += 1
    return copied


def configure(scratch, jobs):
    build = os.path.join(scratch, "build")
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", os.path.join(scratch, "src"), "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DQUENLOW_BUILD_TESTS=ON", "-DQUENLOW_BUILD_BENCH=OFF",
                        "-DQUENLOW_UNITY_BUILD=OFF", "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g0 -DNDEBUG",
                        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g0 -DNDEBUG", "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld"],
                       check=True, stdout=subprocess.DEVNULL)
    return build


def build_target(build, target, jobs):
    done = subprocess.run(["cmake", "--build", build, "--parallel", str(jobs), "--target", target],
                          capture_output=True, text=True)
    return done.returncode == 0, done.stdout[-4000:] + done.stderr[-4000:]


def run_tests(build, target, test_filter, timeout):
    binary = os.path.join(build, "bin", target)
    env = dict(os.environ, GTEST_COLOR="no")
    try:
        done = subprocess.run([binary, "--gtest_filter=" + test_filter, "--gtest_brief=1"], capture_output=True,
                              text=True, timeout=timeout, env=env, cwd=build)
    except subprocess.TimeoutExpired:
        return False, ["(timed out)"]
    failed = sorted(set(re.findall(r"^\[  FAILED  \] (\S+\.\S+)", done.stdout, re.M)))
    if done.returncode != 0 and not failed:
        failed = ["(exit status %d)" % done.returncode]
    ran = re.search(r"^\[==========\] (\d+) tests? from", done.stdout, re.M)
    if done.returncode == 0 and (ran is None or ran.group(1) == "0"):
        return None, ["(the filter matched no test)"]
    return done.returncode != 0, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("edits", help="JSON list of edits")
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build", "mutate"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--timeout", type=int, default=600, help="seconds one filtered test run may take")
    args = parser.parse_args()

    with open(args.edits, encoding="utf-8") as f:
        edits = json.load(f)
    for i, edit in enumerate(edits):
        missing = [k for k in ("file", "find", "replace", "target", "filter") if k not in edit]
        if missing:
            sys.exit("edit %d lacks %s" % (i + 1, ", ".join(missing)))

    scratch = os.path.abspath(args.scratch)
    os.makedirs(scratch, exist_ok=True)
    print("scratch copy: %s (%d files copied)" % (scratch, sync_sources(scratch)), flush=True)
    build = configure(scratch, args.jobs)
    for target in sorted({e["target"] for e in edits}):
        ok, log = build_target(build, target, args.jobs)
        if not ok:
            sys.exit("%s does not build unchanged:\n%s" % (target, log))

    # A filter whose tests fail before any edit would call every edit caught.
    broken = set()
    for key in sorted({(e["target"], e["filter"]) for e in edits}):
        caught, tests = run_tests(build, key[0], key[1], args.timeout)
        if caught is not False:
            print("unchanged, %s --gtest_filter=%s fails or runs nothing: %s" % (key[0], key[1], ", ".join(tests)))
            broken.add(key)

    rows = []
    for i, edit in enumerate(edits, 1):
        rule = edit.get("rule", "%s: %s" % (edit["file"], edit["find"][:40]))
        path = os.path.join(scratch, "src", edit["file"])
        with open(path, encoding="utf-8") as f:
            original = f.read()
        count = original.count(edit["find"])
        if (edit["target"], edit["filter"]) in broken:
            rows.append((rule, "not applied (its tests fail unchanged)", ""))
            print("%3d  %-14s %s" % (i, "NOT APPLIED", rule), flush=True)
            continue
        if count != 1:
            rows.append((rule, "not applied (found %d times)" % count, ""))
            print("%3d  %-14s %s" % (i, "NOT APPLIED", rule), flush=True)
            continue
        started = time.monotonic()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original.replace(edit["find"], edit["replace"], 1))
            ok, log = build_target(build, edit["target"], args.jobs)
            if not ok:
                verdict, tests = "does not build", [log.strip().splitlines()[-1] if log.strip() else ""]
            else:
                caught, tests = run_tests(build, edit["target"], edit["filter"], args.timeout)
                verdict = {True: "caught", False: "survived", None: "no test ran"}[caught]
        finally:
            # Put the file back with a new time, so that the next build compiles it again.
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
        rows.append((rule, verdict, ", ".join(tests[:4]) + (" ..." if len(tests) > 4 else "")))
        print("%3d  %-14s %s  (%.0f s)" % (i, verdict.upper(), rule, time.monotonic() - started), flush=True)

    # Rebuild what the last edit left, so that the scratch copy is whole for the next run.
    for target in sorted({e["target"] for e in edits}):
        build_target(build, target, args.jobs)

    print("\n| rule | verdict | caught by |\n|---|---|---|")
    for rule, verdict, tests in rows:
        print("| %s | %s | %s |" % (rule, verdict, tests))
    survived = sum(1 for r in rows if r[1] == "survived")
    print("\n%d edits: %d caught, %d survived, %d other" %
          (len(rows), sum(1 for r in rows if r[1] == "caught"), survived, len(rows) - survived -
           sum(1 for r in rows if r[1] == "caught")))


if __name__ == "__main__":
    main()
