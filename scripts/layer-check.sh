#!/usr/bin/env bash
# Checks that the compiler's includes point one way, front end -> core <-
# emitters <- driver:
#   core/      includes only core/;
#   frontend/  includes frontend/ and core/;
#   emitters/  includes core/ and its own folder (emitters/text/ may include
#              emitters/text/, not emitters/runtime/);
#   driver/    includes anything above, not tests/ or bench/;
# tests/, bench/ and fuzz/ may include anything. Only the driver runs work
# on threads: the other layers include none of <thread>, <mutex>,
# <condition_variable>, <atomic>, <future>. It also fails on a cycle
# among units, a unit being a header with its source (Lexer.hpp and
# Lexer.cpp): A includes B while B, directly or through others, includes A.
# Lists every wrong include and every cycle; exit status 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 - "$@" <<'EOF'
import os
import re
import sys

LAYERS = ("frontend", "core", "emitters", "driver")
ALLOWED = {
    "core": ("core",),
    "frontend": ("frontend", "core"),
    "emitters": ("core",),
    "driver": ("frontend", "core", "emitters", "driver"),
}
include = re.compile(r'^\s*#\s*include\s+"((?:%s)/[^"]+)"' % "|".join(LAYERS))
threads = re.compile(r'^\s*#\s*include\s+<(thread|mutex|condition_variable|atomic|future|shared_mutex|semaphore|latch|barrier)>')

def folder_of(path):
    parts = path.split("/")
    return "/".join(parts[:-1])

def unit_of(path):
    return os.path.splitext(path)[0]

problems = []
edges = {}
for layer in LAYERS:
    for root, _, files in os.walk(layer):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    t = threads.match(line)
                    if t and layer != "driver":
                        problems.append("%s:%d: includes <%s> (only the driver runs threads)" % (path, number, t.group(1)))
                    m = include.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    to_layer = target.split("/")[0]
                    ok = to_layer in ALLOWED[layer]
                    if layer == "emitters" and to_layer == "emitters":
                        ok = folder_of(target) == folder_of(path)
                    if not ok:
                        problems.append("%s:%d: includes %s (%s may include %s)" % (
                            path, number, target, layer,
                            "its own folder and " + ", ".join(ALLOWED[layer]) if layer == "emitters"
                            else ", ".join(ALLOWED[layer])))
                    a, b = unit_of(path), unit_of(target)
                    if a != b:
                        edges.setdefault(a, set()).add(b)

# Cycles: a depth-first search that reports each back edge's cycle once.
state = {}
stack = []
cycles = set()

def visit(unit):
    state[unit] = "open"
    stack.append(unit)
    for nxt in sorted(edges.get(unit, ())):
        if state.get(nxt) == "open":
            cycle = stack[stack.index(nxt):]
            start = cycle.index(min(cycle))
            cycles.add(tuple(cycle[start:] + cycle[:start]))
        elif nxt not in state:
            visit(nxt)
    stack.pop()
    state[unit] = "done"

sys.setrecursionlimit(10000)
for unit in sorted(edges):
    if unit not in state:
        visit(unit)
for cycle in sorted(cycles):
    problems.append("include cycle: " + " -> ".join(cycle + (cycle[0],)))

if problems:
    print("Includes that point the wrong way:")
    for p in problems:
        print("  " + p)
    sys.exit(1)
print("layer-check: includes point one way, no cycles (%d units)" % len(
    set(edges) | {u for targets in edges.values() for u in targets}))
EOF
