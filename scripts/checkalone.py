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

A file that passed is remembered with its command, the compiler and the digest of every file it read
(the compiler's own list of them); while none of those changed, its answer cannot change either, and
it is not checked again. The record lives beside the compiler cache (LW_ALONE_RECORD names another
file), with the repository's paths written relative to it, so a clone at another path reuses it.
As with the compiler cache's direct mode, a header newly placed where an include would find it before
the one it found last time goes unseen until the file or a header it read changes.

Usage: checkalone.py <build folder> <jobs>. The build folder is a clang configuration without unity
batches (-DLW_UNITY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON) whose precompiled headers are built.
"""

import concurrent.futures
import functools
import hashlib
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
SKIPPED_FOLDERS = ("tests",)  # the suites are compiled whole by the test build
DEPENDENCY_FLAGS = {"-MD", "-MMD"}
DEPENDENCY_FLAGS_WITH_VALUE = {"-MT", "-MF", "-MQ", "-o"}
RECORD_VERSION = 1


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


def relative(text):
    """A path or command with the repository's own path taken out, so another clone reads the same."""
    return text.replace(str(ROOT) + "/", "@/").replace(str(ROOT), "@")


def absolute(text):
    return str(ROOT) + text[1:] if text.startswith("@") else text


def record_path():
    if os.environ.get("LW_ALONE_RECORD"):
        return pathlib.Path(os.environ["LW_ALONE_RECORD"])
    cache = os.environ.get("CCACHE_DIR") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "ccache")
    return pathlib.Path(cache) / "larkspurwarden-alone.json"


def load_record(path, compiler):
    try:
        record = json.loads(path.read_text())
    except (OSError, ValueError):
        return {}
    if record.get("version") != RECORD_VERSION or record.get("compiler") != compiler:
        return {}
    return record.get("files", {})


def save_record(path, compiler, files):
    """Written whole and moved into place, so a run that reads it meanwhile sees the old or the new.
    A record that cannot be written costs the next run its memory, not its answer."""
    written = None
    try:
        path.parent.mkdir(parents=True, exist_ok=True)
        with tempfile.NamedTemporaryFile("w", dir=path.parent, delete=False, suffix=".tmp") as out:
            written = out.name
            json.dump({"version": RECORD_VERSION, "compiler": compiler, "files": files}, out)
        os.replace(written, path)
    except OSError as error:
        if written and os.path.exists(written):
            os.unlink(written)
        print(f"checkalone: the record {path} could not be written ({error.strerror}): "
              "the next run checks every file")


def compiler_identity(command):
    """The compiler's version and the size and time of its program: a new compiler checks all again."""
    program = shutil.which(shlex.split(command)[0]) or shlex.split(command)[0]
    version = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
    status = os.stat(os.path.realpath(program))
    return f"{version.strip()} {status.st_size} {int(status.st_mtime)}"


@functools.lru_cache(maxsize=None)
def file_digest(path):
    try:
        return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()
    except OSError:
        return "missing"


def inputs_digest(words, inputs):
    digest = hashlib.sha256("\0".join(relative(word) for word in words).encode())
    for name in inputs:
        digest.update(f"\0{name}\0{file_digest(absolute(name))}".encode())
    return digest.hexdigest()


def read_dependencies(path):
    """The files a depfile lists (make's form: 'target: a b \\' lines, spaces escaped)."""
    text = pathlib.Path(path).read_text().replace("\\\n", " ")
    listed = text.split(":", 1)[1] if ":" in text else ""
    return sorted({relative(os.path.normpath(word.replace("\\ ", " ")))
                   for word in re.findall(r"(?:\\ |\S)+", listed)})


def check(entry, known):
    """(file, exit status, output, what to remember or None); unchanged files are not compiled."""
    words, name = syntax_only(entry["command"]), relative(entry["file"])
    before = known.get(name)
    if before and before["digest"] == inputs_digest(words, before["inputs"]):
        return entry["file"], 0, "", before
    with tempfile.TemporaryDirectory(prefix="checkalone-") as work:
        depfile = os.path.join(work, "read.d")
        done = subprocess.run(words + ["-MD", "-MF", depfile], cwd=entry["directory"], capture_output=True,
                              text=True)
        if done.returncode != 0:
            return entry["file"], done.returncode, done.stdout + done.stderr, None
        inputs = read_dependencies(depfile)
    return entry["file"], 0, done.stdout + done.stderr, {"inputs": inputs,
                                                          "digest": inputs_digest(words, inputs)}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: checkalone.py <build folder> <jobs>")
    build, jobs = pathlib.Path(sys.argv[1]).resolve(), int(sys.argv[2])
    entries = [e for e in json.loads((build / "compile_commands.json").read_text()) if checked(e, build)]
    if not entries:
        sys.exit(f"checkalone: {build}/compile_commands.json names no source file of the project")
    record, compiler = record_path(), compiler_identity(entries[0]["command"])
    known, remembered = load_record(record, compiler), {}
    failed = unchanged = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, status, text, memory in pool.map(lambda e: check(e, known), entries):
            if status != 0:
                failed += 1
                print(f"{pathlib.Path(source).relative_to(ROOT)} does not compile by itself:\n{text}")
                continue
            unchanged += memory is known.get(relative(source))
            remembered[relative(source)] = memory
    # Files of other configurations stay remembered; a file that failed is checked again next time.
    names = {relative(entry["file"]) for entry in entries}
    kept = {name: memory for name, memory in known.items() if name not in names}
    save_record(record, compiler, {**kept, **remembered})
    print(f"checkalone: {len(entries) - failed} of {len(entries)} files compile by themselves "
          f"({unchanged} unchanged since they were last checked)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
