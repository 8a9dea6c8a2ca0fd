#!/usr/bin/env python3
"""Fails on an include that runs against the direction of the layers.

The engine and the platform layer include no game header. The game layer (LWBackground) stands on
floors, lowest first as listed in LW_GAME_FLOORS of LWBackground/CMakeLists.txt; a floor's file
includes headers of its own floor and those below, and no header of the menus or the game's script
interfaces, which stand above every floor. The includes that still run back up are listed in
scripts/floors-allowed.txt; a listed include that no longer occurs fails too, so the list only
shrinks. Each failure is one line naming the file, the include and the rule.

The sample writer (tools/samplescene) keeps no include cycle: its common/ folder includes headers of
common/ only, a scene's folder those of common/ and its own (the names scenes share stand in
common/samplenames.h), and no two writers (a header with its .cpp) include each other's headers,
round about or directly.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GAME = ROOT / "LWBackground"
SAMPLE = ROOT / "tools" / "samplescene"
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


def cycle_through(graph, start):
    """A shortest path of edges from start back to start, or None."""
    seen = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(graph.get(node, ())):
            if nxt == start:
                path = [node]
                while seen[path[-1]] is not None:
                    path.append(seen[path[-1]])
                return list(reversed(path)) + [start]
            if nxt not in seen:
                seen[nxt] = node
                queue.append(nxt)
    return None


def reach(graph, start):
    """Every node a path of edges leads to from start."""
    seen, stack = set(), [start]
    while stack:
        for nxt in graph.get(stack.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                stack.append(nxt)
    return seen


def cycles(graph):
    """For each group of nodes that reach each other, its size and a shortest cycle through it."""
    found, covered = [], set()
    for node in sorted(graph):
        if node in covered:
            continue
        group = {other for other in reach(graph, node) if node in reach(graph, other)}
        if group:
            found.append((len(group), cycle_through(graph, node)))
            covered.update(group)
    return found


def sample_failures():
    """The sample writer's includes that close a cycle, or run from one folder into another's."""
    prefix = "tools/samplescene/"
    failures = []
    writers = {}
    for path in sources(SAMPLE):
        name = path.relative_to(SAMPLE)
        writer = name.with_suffix("").as_posix()
        folder = name.parts[0] if len(name.parts) > 1 else ""
        writers.setdefault(writer, set())
        for include in includes(path):
            if not include.startswith(prefix):
                continue
            target = pathlib.PurePosixPath(include[len(prefix):])
            target_folder = target.parts[0] if len(target.parts) > 1 else ""
            if folder == "common" and target_folder != "common":
                failures.append(f"{path.relative_to(ROOT)}: #include \"{include}\": "
                                "common/ includes only common/, which every scene uses")
            elif folder and target_folder not in ("common", folder):
                failures.append(f"{path.relative_to(ROOT)}: #include \"{include}\": a scene's folder "
                                "includes only common/ and its own; shared names go in common/samplenames.h")
            if target.with_suffix("").as_posix() != writer:
                writers[writer].add(target.with_suffix("").as_posix())
    for size, cycle in cycles(writers):
        failures.append(f"{prefix}: {size} writers include each other, as {' -> '.join(cycle)}")
    return failures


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

    failures += sample_failures()
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
