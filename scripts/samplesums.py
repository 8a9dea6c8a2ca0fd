#!/usr/bin/env python3
"""Checks that the sample writer writes exactly the files whose digests are checked in.

    scripts/samplesums.py build/check/tools/samplescene/samplescene
        runs the writer into a folder of its own and compares every file it writes with
        tools/samplescene/written.sha256: a file whose bytes changed, a file missing and a file the
        list does not name each fail, in a line naming the file.

    scripts/samplesums.py --write build/check/tools/samplescene/samplescene
        writes the list anew from what the writer writes now: run it when a scene was changed on
        purpose, and commit the list with the change.

The list is in the form sha256sum reads ("<digest>  <path>", paths below the project folder, sorted),
so `sha256sum -c` in a written project folder checks it too.
"""

import argparse
import hashlib
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
LIST = ROOT / "tools" / "samplescene" / "written.sha256"


def digests(folder):
    """The digest of every file below the folder, by its path relative to it."""
    found = {}
    for path in sorted(p for p in folder.rglob("*") if p.is_file()):
        found[path.relative_to(folder).as_posix()] = hashlib.sha256(path.read_bytes()).hexdigest()
    return found


def written(writer):
    """Runs the writer into a fresh project folder and answers the digests of what it wrote."""
    with tempfile.TemporaryDirectory(prefix="samplesums-") as work:
        project = pathlib.Path(work) / "sample"
        run = subprocess.run([str(writer), str(project)], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"samplesums: {writer} failed with exit code {run.returncode}:\n{run.stdout}{run.stderr}")
        return digests(project)


def recorded():
    found = {}
    for number, line in enumerate(LIST.read_text().splitlines(), 1):
        digest, separator, path = line.partition("  ")
        if not separator or len(digest) != 64:
            sys.exit(f"samplesums: {LIST.relative_to(ROOT)}:{number}: expected '<sha256>  <path>'")
        found[path] = digest
    return found


def differences(expected, actual):
    lines = []
    for path in sorted(expected.keys() | actual.keys()):
        if path not in actual:
            lines.append(f"{path}: listed but not written")
        elif path not in expected:
            lines.append(f"{path}: written but not listed")
        elif expected[path] != actual[path]:
            lines.append(f"{path}: its bytes changed")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("writer", help="the sample writer program (samplescene)")
    parser.add_argument("--write", action="store_true", help="write the list anew from what it writes")
    args = parser.parse_args()
    actual = written(pathlib.Path(args.writer).resolve())
    if not actual:
        sys.exit(f"samplesums: {args.writer} wrote no file")
    if args.write:
        LIST.write_text("".join(f"{digest}  {path}\n" for path, digest in actual.items()))
        print(f"samplesums: {len(actual)} files listed in {LIST.relative_to(ROOT)}")
        return 0
    failures = differences(recorded(), actual)
    for failure in failures:
        print(f"samplesums: {failure}", file=sys.stderr)
    if failures:
        print(f"samplesums: {len(failures)} of the sample's files differ from {LIST.relative_to(ROOT)}; "
              "if the change is meant, write the list anew with --write", file=sys.stderr)
        return 1
    print(f"samplesums: all {len(actual)} written files match {LIST.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
