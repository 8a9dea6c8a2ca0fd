#!/usr/bin/env python3
"""Fails on an include that runs against the direction of the layers.

The engine and the platform layer include no game header. The game layer (LWBackground) stands on
floors, lowest first as listed in LW_GAME_FLOORS of LWBackground/CMakeLists.txt; a floor's file
includes headers of its own floor and those below, and no header of the menus or the game's script
interfaces, which stand above every floor. The includes that still run back up are listed in
scripts/floors-allowed.txt; a listed include that no longer occurs fails too, so the list only
shrinks. Each failure is one line naming the file, the include and the rule.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GAME = ROOT / "LWBackground"
ALLOWED = ROOT / "scripts" / "floors-allowed.txt"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".cpp", ".c", ".inl"}


def floors():
    """The floors, lowest first, as the build declares them."""
    text = (GAME / "CMakeLists.txt").read_text()
    found = re.search(r"set\(LW_GAME_FLOORS([^)]*)\)", text)
    if not found:
        sys.exit("checkfloors: LWBackground/CMakeLists.txt declares no LW_GAME_FLOORS")
    return found.group(1).split()


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def allowed_includes():
    """The (file, include) pairs still allowed to run back up."""
    pairs = set()
    for number, line in enumerate(ALLOWED.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        parts = line.split()
        if len(parts) != 2:
            sys.exit(f"checkfloors: {ALLOWED.relative_to(ROOT)}:{number}: expected '<file> <include>'")
        pairs.add((parts[0], parts[1]))
    return pairs


def main():
    order = floors()
    rank = {floor: index for index, floor in enumerate(order)}
    # A game header is included as "LWBackground/<name>.h" (through the build's header views) or by
    # its real path; either way its floor is the folder it stands in.
    floor_of = {}
    for floor in order:
        for header in (GAME / floor).glob("*.h"):
            floor_of[f"LWBackground/{header.name}"] = floor
            floor_of[f"LWBackground/{floor}/{header.name}"] = floor
    allowed = allowed_includes()
    used = set()
    failures = []

    def fail(path, include, rule):
        failures.append(f"{path.relative_to(ROOT)}: #include \"{include}\": {rule}")

    for top in ("engine", "platform", "uninstall"):
        for path in sources(ROOT / top):
            for include in includes(path):
                if include.split("/", 1)[0] in ("LWBackground", "LWGui", "LWInterfaces"):
                    fail(path, include, f"{top}/ includes no game header")

    for floor in order:
        for path in sources(GAME / floor):
            name = str(path.relative_to(ROOT))
            for include in includes(path):
                if include.split("/", 1)[0] in ("LWGui", "LWInterfaces"):
                    fail(path, include, "the game's floors include no menu or script-interface header")
                    continue
                target = floor_of.get(include)
                if target is None or rank[target] <= rank[floor]:
                    continue
                if (name, include) in allowed:
                    used.add((name, include))
                    continue
                fail(path, include, f"{floor} may not use {target}, a floor above it")

    for name, include in sorted(allowed - used):
        failures.append(f"{ALLOWED.relative_to(ROOT)}: '{name} {include}' no longer runs back up: "
                        "strike it from the list")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
