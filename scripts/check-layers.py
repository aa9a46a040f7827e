#!/usr/bin/env python3
"""Fails when the subsystems of src/ include each other in a cycle.

A subsystem is a folder right under src/ (its core/ and gui/ together). Every include of
"<subsystem>/..." from another subsystem is an edge; any cycle among them is printed with the
files that make it, and the exit code is 1.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"', re.M)


def include_graph():
    subsystems = {p.name for p in ROOT.iterdir() if p.is_dir()}
    edges = {s: {} for s in subsystems}
    for path in ROOT.rglob("*"):
        if path.suffix not in (".h", ".cpp") or len(path.relative_to(ROOT).parts) < 2:
            continue
        source = path.relative_to(ROOT).parts[0]
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if target in subsystems and target != source:
                edges[source].setdefault(target, str(path.relative_to(ROOT.parent)))
    return edges


def find_cycle(edges):
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges[node]):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    edges = include_graph()
    cycle = find_cycle(edges)
    if not cycle:
        order = []
        remaining = dict(edges)
        while remaining:
            ready = sorted(s for s in remaining if all(t in order for t in remaining[s]))
            order += ready
            for s in ready:
                del remaining[s]
        print("include layers (lowest first): " + " < ".join(order))
        return 0
    print("include cycle between subsystems of src/: " + " -> ".join(cycle), file=sys.stderr)
    for a, b in zip(cycle, cycle[1:]):
        print(f"  {a} -> {b}: {edges[a][b]}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
