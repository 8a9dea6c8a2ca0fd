#!/usr/bin/env python3
"""The compiler launcher gives clang's precompiled header a checksum that the compiler cache hashes in
its place: the same in every clone of the same sources, and different as soon as anything the header
was made from changed, or the cache would hand out files compiled against another header."""

import os
import pathlib
import subprocess
import tempfile
import unittest

LAUNCHER = pathlib.Path(__file__).resolve().parents[2] / "cmake" / "ccache-launch.sh"


class Clone:
    """A source folder with a header the precompiled header reads, and a build folder inside it."""

    def __init__(self, root):
        self.root = root
        self.build = root / "build"
        self.build.mkdir(parents=True)
        (root / "part").mkdir()
        self.header = root / "part" / "shape.h"
        self.header.write_text("inline int Sides() { return 4; }\n")
        self.prefix = self.build / "pch.hxx"
        self.prefix.write_text('#include "part/shape.h"\n')
        (self.build / "pch.hxx.cxx").write_text("")
        self.pch = self.build / "pch.hxx.pch"
        self.sum = self.build / "pch.hxx.pch.sum"
        # A stand-in for the cache that only compiles.
        self.cache = root / "fakecache"
        self.cache.write_text('#!/bin/sh\nexec "$@"\n')
        self.cache.chmod(0o755)

    def launch(self, *arguments):
        command = [str(LAUNCHER), str(self.cache), str(self.root), str(self.build), "clang++", f"-I{self.root}"]
        return subprocess.run(command + list(arguments), cwd=self.build, capture_output=True).returncode

    def make_pch(self, *flags):
        """Makes the precompiled header as the build does."""
        return self.launch("-Xclang", "-fno-pch-timestamp", *flags, "-Xclang", "-emit-pch", "-Xclang", "-include",
                           "-Xclang", str(self.prefix), "-x", "c++-header", "-MD", "-MT", "pch.hxx.pch", "-MF",
                           "pch.hxx.pch.d", "-o", "pch.hxx.pch", "-c", str(self.build / "pch.hxx.cxx"))


class CcacheLaunch(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.base = pathlib.Path(self.work.name).resolve()
        self.first = Clone(self.base / "one")
        self.second = Clone(self.base / "clone-two")

    def tearDown(self):
        self.work.cleanup()

    def test_two_clones_of_the_same_sources_give_the_same_checksum(self):
        self.assertEqual(self.first.make_pch(), 0)
        self.assertEqual(self.second.make_pch(), 0)
        # The headers' own bytes differ (they name their folders); the checksums must not.
        self.assertNotEqual(self.first.pch.read_bytes(), self.second.pch.read_bytes())
        self.assertEqual(self.first.sum.read_text(), self.second.sum.read_text())

    def test_a_changed_header_or_flag_changes_the_checksum(self):
        self.assertEqual(self.first.make_pch(), 0)
        cases = [("a header it reads", "inline int Sides() { return 3; }\n", []),
                 ("a flag", None, ["-DSHAPE=1"])]
        for change, header, flags in cases:
            with self.subTest(change=change):
                clone = Clone(self.base / change.replace(" ", "-"))
                if header:
                    clone.header.write_text(header)
                self.assertEqual(clone.make_pch(*flags), 0)
                self.assertNotEqual(self.first.sum.read_text(), clone.sum.read_text())

    def test_a_failed_compile_leaves_no_checksum_behind(self):
        self.assertEqual(self.first.make_pch(), 0)
        self.assertTrue(self.first.sum.exists())
        self.first.header.write_text("inline int Sides() { return }\n")
        self.assertNotEqual(self.first.make_pch(), 0)
        self.assertFalse(self.first.sum.exists())

    def test_an_ordinary_compile_passes_through_without_a_checksum(self):
        source = self.first.root / "part" / "square.cpp"
        source.write_text('#include "part/shape.h"\nint Corners() { return Sides(); }\n')
        self.assertEqual(self.first.launch("-c", str(source), "-o", "square.o"), 0)
        self.assertTrue((self.first.build / "square.o").exists())
        self.assertEqual(list(self.first.build.glob("*.sum")), [])

if __name__ == "__main__":
    unittest.main()
