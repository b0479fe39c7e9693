#!/usr/bin/python3
"""Usage: /usr/bin/python3 tools/include_cycles.py [--src DIR] [--upward DIR] [--check]

Lists every circle of #include dependencies between the modules of src/.
A module is a header and its source file taken together (same folder, same
base name: ui/main/wmain.h and ui/main/wmain.cpp are module ui/main/wmain).
An #include "..." is resolved like the build resolves it: first relative to
the including file's folder, then relative to src/ (the one include root the
CMake files give every target). Includes that resolve to no file in src/
(system and library headers) are ignored.

For each strongly connected component of more than one module it prints the
members and one include chain that closes a circle through them. As a report
the exit status is 0 whatever it finds; with --check it is 1 when there is any
circle (the test suite runs it so, so that a circle fails the run).

--upward DIR (DIR relative to src/, e.g. ui/main) also prints two measures of
includes that run upward inside DIR:
  in-circle includes  the #include lines from a file in DIR to a module in DIR
                      that lies in the same circle as the including module (the
                      included module depends back on the includer);
  back includes       of those, the module-to-module dependencies that point
                      against the best order a greedy layering finds (an
                      estimate of how many dependencies must go, or be turned
                      around, before DIR has no circle).
Both are 0 when DIR holds no circle.
"""

import argparse
import os
import re
import sys
from collections import defaultdict, deque

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = ('.h', '.hpp', '.hh', '.cpp', '.cc', '.cxx', '.c')


def module_of(rel):
    return os.path.splitext(rel)[0]


def read_files(src):
    files = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, src).replace(os.sep, '/')
                with open(path, encoding='utf-8', errors='replace') as handle:
                    files[rel] = handle.read()
    return files


def resolve(src, including, target, known):
    here = os.path.dirname(including)
    for candidate in (os.path.join(here, target), target):
        rel = os.path.normpath(candidate).replace(os.sep, '/')
        if rel in known:
            return rel
    return None


def include_edges(src, files):
    """Every resolved include as (including file, included file)."""
    edges = []
    for rel, text in sorted(files.items()):
        for target in INCLUDE.findall(text):
            hit = resolve(src, rel, target, files)
            if hit is not None:
                edges.append((rel, hit))
    return edges


def components(nodes, graph):
    """Tarjan's strongly connected components, iterative."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for root in sorted(nodes):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                result.append(sorted(members))
    return result


def closing_chain(members, graph):
    """A shortest circle through the first member, staying inside the component."""
    inside = set(members)
    start = members[0]
    previous = {}
    queue = deque()
    for child in sorted(graph[start]):
        if child in inside and child not in previous:
            previous[child] = start
            queue.append(child)
    while queue:
        node = queue.popleft()
        if node == start:
            break
        for child in sorted(graph[node]):
            if child in inside and child not in previous:
                previous[child] = node
                queue.append(child)
    chain = [start]
    node = previous[start]
    while node != start:
        chain.append(node)
        node = previous[node]
    chain.append(start)
    return list(reversed(chain))


def greedy_order(members, graph):
    """Eades-Lin-Smyth ordering; the dependencies that point backwards in it are few."""
    left = set(members)
    out_deg = {m: {c for c in graph[m] if c in left} for m in members}
    in_deg = {m: set() for m in members}
    for m in members:
        for c in out_deg[m]:
            in_deg[c].add(m)
    head, tail = [], []

    def drop(node):
        left.discard(node)
        for c in out_deg[node]:
            in_deg[c].discard(node)
        for p in in_deg[node]:
            out_deg[p].discard(node)

    while left:
        changed = True
        while changed:
            changed = False
            for m in sorted(left):
                if not out_deg[m]:
                    tail.append(m)
                    drop(m)
                    changed = True
                elif not in_deg[m]:
                    head.append(m)
                    drop(m)
                    changed = True
        if left:
            best = max(sorted(left), key=lambda m: len(out_deg[m]) - len(in_deg[m]))
            head.append(best)
            drop(best)
    return head + list(reversed(tail))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description='Lists the circles of #include dependencies between modules of src/.')
    parser.add_argument('--src', default=os.path.join(here, '..', 'src'), help='the source root (default: src/)')
    parser.add_argument('--upward', metavar='DIR', help='measure upward includes inside DIR (relative to src/)')
    parser.add_argument('--check', action='store_true', help='exit with status 1 when there is any circle')
    args = parser.parse_args()

    src = os.path.abspath(args.src)
    files = read_files(src)
    edges = include_edges(src, files)

    graph = defaultdict(set)
    via = {}
    nodes = {module_of(rel) for rel in files}
    for a, b in edges:
        ma, mb = module_of(a), module_of(b)
        if ma != mb:
            graph[ma].add(mb)
            via.setdefault((ma, mb), (a, b))

    circles = [c for c in components(nodes, graph) if len(c) > 1]
    circles.sort(key=lambda c: (-len(c), c[0]))
    circle_of = {m: i for i, c in enumerate(circles) for m in c}

    print(f'{len(files)} files, {len(nodes)} modules, {len(edges)} resolved includes')
    print(f'{len(circles)} circle(s)' + (': sizes ' + ', '.join(str(len(c)) for c in circles) if circles else ''))
    for number, members in enumerate(circles, 1):
        print()
        print(f'circle {number}: {len(members)} modules')
        for m in members:
            print(f'  {m}')
        chain = closing_chain(members, graph)
        print('  closed by:')
        for a, b in zip(chain, chain[1:]):
            fa, fb = via[(a, b)]
            print(f'    {fa} includes {fb}')

    if args.upward:
        folder = args.upward.strip('/') + '/'
        inside = lambda m: m.startswith(folder)
        in_circle = [(a, b) for a, b in edges
                     if inside(module_of(a)) and inside(module_of(b)) and module_of(a) != module_of(b)
                     and circle_of.get(module_of(a)) is not None
                     and circle_of.get(module_of(a)) == circle_of.get(module_of(b))]
        back = 0
        for members in circles:
            local = [m for m in members if inside(m)]
            if len(local) < 2:
                continue
            order = {m: i for i, m in enumerate(greedy_order(local, graph))}
            back += sum(1 for m in local for c in graph[m] if c in order and order[c] < order[m])
        print()
        print(f'upward in {folder}: {len(in_circle)} in-circle includes, {back} back includes')
        for a, b in in_circle:
            print(f'  {a} includes {b}')
    return 1 if args.check and circles else 0


if __name__ == '__main__':
    sys.exit(main())
