#!/usr/bin/env python3
"""Fails on a source file of the product that does not compile by itself.

The builds compile in unity batches, where a file can lean on a header or a name that another file of
its batch brought in, and then breaks the day the batches change; and clang, given a batch, warns of
an unused variable or inline function only in the batch's own file, never in the files it includes.
This compiles every file of the engine, the game, the platform layer, the tools and the benchmarks
alone, with clang's checks of syntax and meaning only (no code is made) and the builds' warnings as
errors, each failure printed with its file and line. It is the only clang pass over the benchmarks,
which the test build does not compile. (The fuzz targets are compiled one by one there.)
The standard library headers the builds precompile stay precompiled here too: they are most of what a
file reads, and a file missing one of them still compiles wherever the project is built.

Usage: checkalone.py <build folder> <jobs>. The build folder is a clang configuration without unity
batches (-DLW_UNITY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON) whose precompiled headers are built.
"""

import concurrent.futures
import json
import pathlib
import shlex
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SKIPPED_FOLDERS = ("tests",)  # the suites are compiled whole by the test build
DEPENDENCY_FLAGS = {"-MD", "-MMD"}
DEPENDENCY_FLAGS_WITH_VALUE = {"-MT", "-MF", "-MQ", "-o"}


def checked(entry, build):
    source = pathlib.Path(entry["file"]).resolve()
    if build in source.parents or ROOT not in source.parents:
        return False  # generated stubs of the build, outside libraries
    return source.relative_to(ROOT).parts[0] not in SKIPPED_FOLDERS


def syntax_only(command):
    """The compile command without its output and dependency files, checking only."""
    words, kept, skip = shlex.split(command), [], False
    for word in words:
        if skip:
            skip = False
        elif word in DEPENDENCY_FLAGS_WITH_VALUE:
            skip = True
        elif word not in DEPENDENCY_FLAGS:
            kept.append(word)
    return kept + ["-fsyntax-only"]


def check(entry):
    done = subprocess.run(syntax_only(entry["command"]), cwd=entry["directory"], capture_output=True,
                          text=True)
    return entry["file"], done.returncode, done.stdout + done.stderr


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: checkalone.py <build folder> <jobs>")
    build, jobs = pathlib.Path(sys.argv[1]).resolve(), int(sys.argv[2])
    entries = [e for e in json.loads((build / "compile_commands.json").read_text()) if checked(e, build)]
    if not entries:
        sys.exit(f"checkalone: {build}/compile_commands.json names no source file of the project")
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, status, text in pool.map(check, entries):
            if status != 0:
                failed += 1
                print(f"{pathlib.Path(source).relative_to(ROOT)} does not compile by itself:\n{text}")
    print(f"checkalone: {len(entries) - failed} of {len(entries)} files compile by themselves")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
