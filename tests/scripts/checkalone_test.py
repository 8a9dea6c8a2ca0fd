#!/usr/bin/env python3
"""The check of each file alone remembers what passed, and checks a file again once anything it read
changed: a remembered answer never hides a file that stopped compiling by itself."""

import contextlib
import importlib.util
import io
import json
import os
import pathlib
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "checkalone.py"


def load_checker(root):
    spec = importlib.util.spec_from_file_location("checkalone", SCRIPT)
    checker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(checker)
    checker.ROOT = root
    return checker


def passed(unchanged):
    said = f"1 of 1 files compile by themselves ({unchanged} unchanged since they were last checked)"
    return (0, f"checkalone: {said}\n")


class CheckAloneRecord(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.work.name).resolve()
        self.build = self.root / "build"
        self.build.mkdir()
        (self.root / "part").mkdir()
        self.header = self.root / "part" / "shape.h"
        self.header.write_text("inline int Sides() { return 4; }\n")
        source = self.root / "part" / "square.cpp"
        source.write_text('#include "part/shape.h"\nint Corners() { return Sides(); }\n')
        command = f"clang++ -I{self.root} -std=c++20 -Wall -Wextra -Werror -c {source} -o square.o"
        (self.build / "compile_commands.json").write_text(
            json.dumps([{"directory": str(self.build), "command": command, "file": str(source)}]))
        os.environ["LW_ALONE_RECORD"] = str(self.root / "record.json")

    def tearDown(self):
        del os.environ["LW_ALONE_RECORD"]
        self.work.cleanup()

    def check(self):
        """The checker's exit code and what it printed, as a run of the script gives them."""
        checker, printed = load_checker(self.root), io.StringIO()
        sys.argv = ["checkalone.py", str(self.build), "2"]
        with contextlib.redirect_stdout(printed):
            status = checker.main()
        return status, printed.getvalue()

    def test_an_unchanged_file_is_remembered_and_a_changed_header_is_checked_again(self):
        self.assertEqual(self.check(), passed(0))
        self.assertEqual(self.check(), passed(1))
        self.header.write_text("inline int Sides() { int unused = 0; return 4; }\n")
        status, printed = self.check()
        self.assertEqual(status, 1)
        self.assertIn("part/square.cpp does not compile by itself", printed)
        self.assertIn("unused", printed)
        # Failed once, it is checked until it passes again, though the header is now as before.
        self.assertEqual(self.check()[0], 1)
        self.header.write_text("inline int Sides() { return 4; }\n")
        self.assertEqual(self.check(), passed(0))

    def test_another_command_checks_the_file_again(self):
        self.check()
        commands = json.loads((self.build / "compile_commands.json").read_text())
        commands[0]["command"] += " -DSQUARE"
        (self.build / "compile_commands.json").write_text(json.dumps(commands))
        self.assertIn("(0 unchanged", self.check()[1])

    def test_a_record_that_cannot_be_written_is_said_and_the_answer_stands(self):
        (self.root / "record.json").mkdir()  # a folder where the record's file would go
        status, printed = self.check()
        self.assertEqual(status, 0)
        self.assertIn("could not be written", printed)
        self.assertIn("1 of 1 files compile by themselves", printed)


if __name__ == "__main__":
    unittest.main()
