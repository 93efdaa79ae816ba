#!/usr/bin/env python3
"""Lists the file-local names (anonymous namespace, static) that two source files of one target both define.

Unity builds compile a target's files in batches, where each file sees the others' file-local names: an identical
definition fails to compile, and a function of the same name with another signature can silently take a call meant
for the other file's. Reads the compile commands of a build configured with -DQUENLOW_UNITY_BUILD=OFF
-DCMAKE_EXPORT_COMPILE_COMMANDS=ON and asks clang-query for each file's own definitions.

Names are compared without their enclosing named namespace, so a name repeated in two different namespaces is
listed too and needs a look by hand.

Usage: tools/file_local_names.py <build-dir> [target-regex] [-j N]
Exits 1 when a name repeats within a target."""

import argparse
import concurrent.futures
import json
import re
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

MATCHER = (
    "namedDecl(isExpansionInMainFile(), unless(isImplicit()), anyOf("
    "functionDecl(isStaticStorageClass(), unless(cxxMethodDecl()), unless(isTemplateInstantiation())),"
    "varDecl(isStaticStorageClass(), hasGlobalStorage(), unless(isStaticLocal()),"
    " unless(hasDeclContext(recordDecl()))),"
    "allOf(hasDeclContext(namespaceDecl(isAnonymous())),"
    " anyOf(functionDecl(unless(isTemplateInstantiation())), varDecl(), recordDecl(), typedefNameDecl(),"
    " functionTemplateDecl(), classTemplateDecl(), enumDecl()))))"
)

# The first line of each match's AST dump: kind, source range, location, flags, then the name and its type.
DUMP_LINE = re.compile(r"^(\w+Decl) 0x[0-9a-f]+ <([^:>]+):")
RECORD_NAME = re.compile(r"\b(?:class|struct|union) (\w+)")
NAME_AND_TYPE = re.compile(r"\s([\w~]+|operator\S+) '([^']*)'")


# Overloads that each take a type of their own file: a call cannot reach another file's.
PER_TYPE_OVERLOADS = {"PrintTo", "operator<<"}


def TargetOf(entry):
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", entry.get("output", "") + " " + entry["command"])
    return match.group(1) if match else None


def LocalNames(build_dir, source):
    query = subprocess.run(
        ["clang-query", "-p", str(build_dir), "-c", "set output dump", "-c", "set bind-root false",
         "-c", f'match {MATCHER}.bind("local")', source],
        capture_output=True, text=True)
    names = set()
    for line in query.stdout.splitlines():
        dump = DUMP_LINE.match(line)
        if not dump or dump.group(2) != source:
            continue
        kind = dump.group(1)
        if kind in ("CXXRecordDecl", "RecordDecl", "ClassTemplateDecl", "EnumDecl"):
            record = RECORD_NAME.search(line) if kind != "EnumDecl" else re.search(r"\s(\w+)$", line)
            if record:
                names.add((record.group(1), kind, ""))
        elif kind == "FunctionTemplateDecl":
            names.add((line.split()[-1], kind, ""))
        else:
            named = NAME_AND_TYPE.search(line)
            if named:
                names.add((named.group(1), kind, named.group(2)))
    if query.returncode != 0 and not names:
        print(f"clang-query failed on {source}:\n{query.stderr}", file=sys.stderr)
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir", type=Path)
    parser.add_argument("targets", nargs="?", default=".*")
    parser.add_argument("-j", type=int, default=3)
    args = parser.parse_args()

    entries = json.loads((args.build_dir / "compile_commands.json").read_text())
    work = [(TargetOf(e), e["file"]) for e in entries if e["file"].endswith(".cpp")]
    work = [(t, f) for t, f in work if t and re.fullmatch(args.targets, t)]

    # name -> target -> file -> signatures
    seen = defaultdict(lambda: defaultdict(lambda: defaultdict(set)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        results = pool.map(lambda item: (item, LocalNames(args.build_dir, item[1])), work)
        for (target, source), names in results:
            for name, kind, signature in names:
                seen[target][name][source].add(f"{kind} {signature}".strip())

    repeats = 0
    for target in sorted(seen):
        for name in sorted(seen[target]):
            files = seen[target][name]
            if len(files) < 2 or name in PER_TYPE_OVERLOADS:
                continue
            signatures = {frozenset(sigs) for sigs in files.values()}
            # A type alias may be declared again for the same type.
            if len(signatures) == 1 and all(s.startswith(("TypedefDecl", "TypeAliasDecl")) for s in next(iter(signatures))):
                continue
            repeats += 1
            verdict = "different signatures" if len(signatures) > 1 else "same signature"
            print(f"{target}: {name} ({verdict})")
            for source in sorted(files):
                print(f"    {source}: {'; '.join(sorted(files[source]))}")
    print(f"{len(work)} files checked, {repeats} repeated names", file=sys.stderr)
    return 1 if repeats else 0


if __name__ == "__main__":
    sys.exit(main())
