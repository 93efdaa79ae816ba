#!/usr/bin/env python3
"""Breaks one rule at a time and says whether a test notices.

Each edit names a file, a text found in it exactly once, its replacement, the test target that covers it, and the
tests to run: a GoogleTest filter, one or more test folders (every suite defined there runs, instantiated and typed
ones included), or both. The edits are applied one at a time to a scratch copy of the sources (never to this
checkout), the target is rebuilt, the tests run, and the file is put back before the next edit.

    tools/mutate.py tools/mutations/15-battle-rules.json [more.json ...] [--only 3,7-9] [--scratch DIR] [--jobs N]
                    [--timeout S] [--list]
    tools/mutate.py --build game_tests [--scratch DIR]     (the scratch copy brought up to date, built unchanged)

Each file holds a list of objects:

    [{"rule": "a high-critical move's critical chance starts from the base speed with its lowest bit cleared",
      "file": "game/src/battle/rules/damage.cpp", "find": "baseSpeed / 4 : baseSpeed & ~1u",
      "replace": "baseSpeed / 4 : baseSpeed", "target": "game_tests", "tests": "game/tests/battle"}]

An edit that no test can notice because it changes nothing anyone could see says why in "equivalent"; it is still
run, and counts as equivalent only if it survives.

Verdicts: caught (a test failed and the binary ended normally), survived, crashed (the binary died on a signal or
ended without its summary: the failure did not show as a failing test), timed out, does not build, not applied (the
text is not found exactly once, or the unchanged tests fail), no test ran.

The scratch copy (build/mutate by default) is kept between runs: only changed sources are copied again, files the
checkout no longer has are removed from it, and the first run alone builds everything. Display tests need DISPLAY
set, as for ctest.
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

SUITE_DEFINITION = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,", re.S)


def scratch_sources(scratch):
    """The scratch copy's source folder; the tool stops when deleting in it could reach this checkout's own files."""
    copy = os.path.realpath(os.path.join(scratch, "src"))
    root = os.path.realpath(ROOT)
    if os.path.commonpath([root, copy]) == copy:
        sys.exit("the scratch copy %s would hold this checkout: choose another --scratch" % copy)
    inside = os.path.commonpath([root, copy]) == root
    if inside and subprocess.run(["git", "check-ignore", "-q", copy], cwd=ROOT).returncode != 0:
        sys.exit("the scratch copy %s is among this checkout's sources: choose another --scratch" % copy)
    return copy


def sync_sources(scratch):
    """Makes the scratch copy hold the tracked and new source files and nothing else: those whose bytes differ are
    copied, and files the checkout no longer has go (a glob would still build a removed or renamed source). Returns
    how many were copied and how many removed."""
    copy = scratch_sources(scratch)
    listed = subprocess.run(["git", "ls-files", "-z", "-co", "--exclude-standard"], cwd=ROOT, check=True,
                            capture_output=True).stdout.split(b"\0")
    sources = []
    for raw in listed:
        rel = os.path.normpath(raw.decode()) if raw else ""
        if rel and os.path.isfile(os.path.join(ROOT, rel)) and not os.path.islink(os.path.join(ROOT, rel)):
            sources.append(rel)
    kept = set(sources)
    # First what the checkout no longer has, bottom up so that a folder emptied here goes too (and a file that has
    # become a folder, or the reverse, finds its place free); a link is removed, never followed.
    removed = 0
    for folder, dirs, files in os.walk(copy, topdown=False):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            path = os.path.join(folder, name)
            if os.path.relpath(path, copy) not in kept:
                os.remove(path)
                removed += 1
        if folder != copy and not os.listdir(folder):
            os.rmdir(folder)
    copied = 0
    for rel in sources:
        src = os.path.join(ROOT, rel)
        dst = os.path.join(copy, rel)
        if os.path.islink(dst):
            os.remove(dst)
        elif os.path.isfile(dst) and os.path.getsize(dst) == os.path.getsize(src):
            with open(src, "rb") as a, open(dst, "rb") as b:
                if a.read() == b.read():
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copyfile(src, dst)
        copied += 1
    return copied, removed


def build_env():
    # Scratch copies of several checkouts under one folder share compiled objects through ccache.
    env = dict(os.environ)
    env.setdefault("CCACHE_BASEDIR", os.path.dirname(ROOT))
    return env


def configure(scratch):
    build = os.path.join(scratch, "build")
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", os.path.join(scratch, "src"), "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DQUENLOW_BUILD_TESTS=ON", "-DQUENLOW_BUILD_BENCH=OFF",
                        "-DQUENLOW_UNITY_BUILD=OFF", "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g0 -DNDEBUG",
                        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g0 -DNDEBUG", "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld"],
                       check=True, stdout=subprocess.DEVNULL, env=build_env())
    return build


def build_target(build, target, jobs):
    done = subprocess.run(["cmake", "--build", build, "--parallel", str(jobs), "--target", target],
                          capture_output=True, text=True, env=build_env())
    return done.returncode == 0, done.stdout[-4000:] + done.stderr[-4000:]


def suites_in(folder):
    """Every suite a test folder defines, in file order."""
    found = []
    path = os.path.join(ROOT, folder)
    if not os.path.isdir(path):
        sys.exit("no test folder %s" % folder)
    for here, dirs, files in os.walk(path):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(here, name), encoding="utf-8", errors="replace") as f:
                for suite in SUITE_DEFINITION.findall(f.read()):
                    if suite not in found:
                        found.append(suite)
    return found


def gtest_filter(edit):
    """The edit's filter, widened by every suite of its test folders: plain, instantiated (Prefix/Suite) and typed
    (Suite/N)."""
    positive, _, negative = edit.get("filter", "").partition("-")
    patterns = [positive.strip(":")] if positive.strip(":") else []
    folders = edit.get("tests", [])
    if isinstance(folders, str):
        folders = [folders]
    for folder in folders:
        suites = suites_in(folder)
        if not suites:
            sys.exit("%s defines no test suite" % folder)
        for suite in suites:
            patterns += ["%s.*" % suite, "*/%s.*" % suite, "%s/*" % suite]
    return ":".join(patterns) + ("-" + negative if negative else "")


def last_started(output):
    """The test that was running when the binary stopped."""
    if isinstance(output, bytes):
        output = output.decode(errors="replace")
    started = re.findall(r"^\[ RUN      \] (\S+)", output or "", re.M)
    return started[-1] if started else "no test"


def run_tests(build, target, test_filter, timeout):
    """(verdict, tests): caught, survived, crashed, timed out or no test ran."""
    binary = os.path.join(build, "bin", target)
    env = dict(os.environ, GTEST_COLOR="no")
    try:
        done = subprocess.run([binary, "--gtest_filter=" + test_filter], capture_output=True, text=True,
                              errors="replace", timeout=timeout, env=env, cwd=build)
    except subprocess.TimeoutExpired as expired:
        return "timed out", ["(in %s)" % last_started(expired.stdout)]
    failed = sorted(set(re.findall(r"^\[  FAILED  \] (\S+\.[^\s,]+)", done.stdout, re.M)))
    finished = re.search(r"^\[==========\] (\d+) tests? from .* ran\.", done.stdout, re.M)
    if done.returncode < 0 or done.returncode not in (0, 1) or finished is None:
        how = "signal %d" % -done.returncode if done.returncode < 0 else "exit status %d" % done.returncode
        said = [line for line in done.stderr.splitlines() if line.strip()][-1:]
        return "crashed", ["(%s in %s%s)" % (how, last_started(done.stdout), ": " + said[0][:200] if said else "")] + \
            failed
    if done.returncode == 1:
        return ("caught", failed) if failed else ("crashed", ["(exit status 1 without a failing test)"])
    if finished.group(1) == "0":
        return "no test ran", ["(the filter matched no test)"]
    return "survived", []


def parse_only(text, count):
    chosen = set()
    for part in text.split(","):
        low, _, high = part.partition("-")
        first, last = int(low), int(high or low)
        if first < 1 or last > count or first > last:
            sys.exit("--only %s: edits are numbered 1 to %d" % (part, count))
        chosen.update(range(first, last + 1))
    return chosen


def load_edits(paths):
    edits = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            listed = json.load(f)
        for i, edit in enumerate(listed, 1):
            missing = [k for k in ("rule", "file", "find", "replace", "target") if k not in edit]
            if not edit.get("filter") and not edit.get("tests"):
                missing.append("filter or tests")
            if missing:
                sys.exit("%s, edit %d lacks %s" % (path, i, ", ".join(missing)))
            edit = dict(edit, set=os.path.splitext(os.path.basename(path))[0], filter=gtest_filter(edit))
            edits.append(edit)
    return edits


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("sets", nargs="*", help="JSON files of edits (tools/mutations/*.json)")
    parser.add_argument("--only", help="edits to run, by their number in the listing: 3,7-9")
    parser.add_argument("--list", action="store_true", help="list the edits with their numbers and stop")
    parser.add_argument("--build", nargs="+", metavar="TARGET",
                        help="only bring the scratch copy up to date and build these targets, unchanged")
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build", "mutate"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--timeout", type=int, default=600, help="seconds one test run may take")
    args = parser.parse_args()

    if args.build:
        scratch = os.path.abspath(args.scratch)
        os.makedirs(scratch, exist_ok=True)
        print("scratch copy: %s (%d files copied, %d removed)" % (scratch, *sync_sources(scratch)), flush=True)
        build = configure(scratch)
        for target in args.build:
            ok, log = build_target(build, target, args.jobs)
            print("%s: %s" % (target, os.path.join(build, "bin", target) if ok else "does not build\n" + log))
        return
    if not args.sets:
        parser.error("name the JSON files of edits, or --build")
    edits = load_edits(args.sets)
    if args.list:
        for i, edit in enumerate(edits, 1):
            print("%3d  %-22s %s%s" % (i, edit["set"], edit["rule"], "  [equivalent]" if edit.get("equivalent") else ""))
        return
    chosen = parse_only(args.only, len(edits)) if args.only else set(range(1, len(edits) + 1))

    scratch = os.path.abspath(args.scratch)
    os.makedirs(scratch, exist_ok=True)
    print("scratch copy: %s (%d files copied, %d removed)" % (scratch, *sync_sources(scratch)), flush=True)
    build = configure(scratch)
    targets = sorted({e["target"] for i, e in enumerate(edits, 1) if i in chosen})
    for target in targets:
        ok, log = build_target(build, target, args.jobs)
        if not ok:
            sys.exit("%s does not build unchanged:\n%s" % (target, log))

    # Tests that fail before any edit would call every edit caught.
    broken = set()
    for key in sorted({(e["target"], e["filter"]) for i, e in enumerate(edits, 1) if i in chosen}):
        verdict, tests = run_tests(build, key[0], key[1], args.timeout)
        if verdict != "survived":
            print("unchanged, %s fails or runs nothing (%s): %s\n  filter %s" %
                  (key[0], verdict, ", ".join(tests), key[1]), flush=True)
            broken.add(key)

    rows = []
    for i, edit in enumerate(edits, 1):
        if i not in chosen:
            continue
        path = os.path.join(scratch, "src", edit["file"])
        with open(path, encoding="utf-8") as f:
            original = f.read()
        count = original.count(edit["find"])
        started = time.monotonic()
        tests = []
        if (edit["target"], edit["filter"]) in broken:
            verdict = "not applied"
            tests = ["(its tests fail unchanged)"]
        elif count != 1:
            verdict = "not applied"
            tests = ["(found %d times)" % count]
        else:
            try:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original.replace(edit["find"], edit["replace"], 1))
                ok, log = build_target(build, edit["target"], args.jobs)
                if not ok:
                    lines = log.strip().splitlines()
                    verdict, tests = "does not build", [lines[-1] if lines else ""]
                else:
                    verdict, tests = run_tests(build, edit["target"], edit["filter"], args.timeout)
            finally:
                # Put the file back with a new time, so that the next build compiles it again.
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
        if verdict == "survived" and edit.get("equivalent"):
            verdict, tests = "equivalent", [edit["equivalent"]]
        rows.append((i, edit, verdict, tests))
        print("%3d  %-14s %s  (%.0f s)%s" % (i, verdict.upper(), edit["rule"], time.monotonic() - started,
                                              "" if verdict == "caught" else "\n       " + "; ".join(tests)),
              flush=True)

    # Rebuild what the last edit left, so that the scratch copy is whole for the next run.
    for target in targets:
        build_target(build, target, args.jobs)

    print("\n| # | set | rule | verdict | caught by, or why |\n|---|---|---|---|---|")
    for i, edit, verdict, tests in rows:
        shown = ", ".join(tests[:4]) + (" ..." if len(tests) > 4 else "")
        print("| %d | %s | %s | %s | %s |" % (i, edit["set"], edit["rule"], verdict, shown.replace("|", "\\|")))

    print("\n| set | edits | caught | equivalent | survived | other |\n|---|---|---|---|---|---|")
    for name in sorted({e["set"] for _, e, _, _ in rows}):
        verdicts = [v for _, e, v, _ in rows if e["set"] == name]
        counts = [verdicts.count(v) for v in ("caught", "equivalent", "survived")]
        print("| %s | %d | %d | %d | %d | %d |" % (name, len(verdicts), *counts, len(verdicts) - sum(counts)))
    if any(v not in ("caught", "equivalent") for _, _, v, _ in rows):
        sys.exit(1)


if __name__ == "__main__":
    main()
