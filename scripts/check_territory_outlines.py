#!/usr/bin/env python3
"""Checks the territory border outlines against shapely's union of the cell squares.

Random blobs of cells on a 64 x 64 grid, with holes and corner pinches, are traced by
`map-picture --outlines`; shapely (GEOS) unites the squares independently. Every ring of the
union (shells and holes) must match one outline: the same corner points after dropping
straight-through points, up to start point and direction. Usage:
check_territory_outlines.py <map-picture binary>.
"""
import json
import random
import subprocess
import sys

from shapely.geometry import box
from shapely.ops import unary_union

L = 16


def blob(rng):
    cells = set()
    for _ in range(rng.randint(1, 4)):
        x, y = rng.randrange(64), rng.randrange(64)
        for _ in range(rng.randint(20, 900)):
            cells.add((x, y))
            dx, dy = rng.choice([(1, 0), (-1, 0), (0, 1), (0, -1)])
            x, y = min(63, max(0, x + dx)), min(63, max(0, y + dy))
    # Holes, some of them touching others or the outside at a corner only.
    for _ in range(rng.randint(0, 30)):
        cells.discard((rng.randrange(64), rng.randrange(64)))
    return sorted(cells)


def simplify(ring):
    pts = [tuple(map(int, p)) for p in ring]
    if len(pts) > 1 and pts[0] == pts[-1]:
        pts = pts[:-1]
    changed = True
    while changed and len(pts) > 2:
        changed = False
        for i in range(len(pts)):
            a, b, c = pts[i - 1], pts[i], pts[(i + 1) % len(pts)]
            if (b[0] - a[0]) * (c[1] - b[1]) == (b[1] - a[1]) * (c[0] - b[0]):
                del pts[i]
                changed = True
                break
    return pts


def canonical(ring):
    best = None
    for seq in (ring, ring[::-1]):
        for i in range(len(seq)):
            rot = tuple(seq[i:] + seq[:i])
            if best is None or rot < best:
                best = rot
    return best


def union_rings(cells):
    shape = unary_union([box(x * L, y * L, (x + 1) * L, (y + 1) * L) for x, y in cells])
    polys = [shape] if shape.geom_type == "Polygon" else list(shape.geoms)
    rings = []
    for p in polys:
        rings.append(list(p.exterior.coords))
        rings.extend(list(h.coords) for h in p.interiors)
    return sorted(canonical(simplify(r)) for r in rings)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    rng = random.Random(2404)
    pinches = 0
    for round_ in range(120):
        cells = blob(rng)
        order = cells[:]
        rng.shuffle(order)
        desc = json.dumps({"territory": {"cellLength": L, "cells": order}})
        out = subprocess.run([sys.argv[1], "--outlines", "-"], input=desc, capture_output=True,
                             text=True, check=True).stdout
        ours = sorted(canonical(simplify(r)) for r in json.loads(out))
        theirs = union_rings(cells)
        if ours != theirs:
            print(f"round {round_}: {len(ours)} outlines, shapely {len(theirs)} rings",
                  file=sys.stderr)
            print("cells:", json.dumps(cells), file=sys.stderr)
            only_ours = [r for r in ours if r not in theirs][:3]
            only_theirs = [r for r in theirs if r not in ours][:3]
            print("only ours:", only_ours, file=sys.stderr)
            print("only shapely:", only_theirs, file=sys.stderr)
            return 1
        s = set(cells)
        pinches += sum(1 for x, y in cells if (x + 1, y + 1) in s and (x + 1, y) not in s
                       and (x, y + 1) not in s)
        pinches += sum(1 for x, y in cells if (x + 1, y - 1) in s and (x + 1, y) not in s
                       and (x, y - 1) not in s)
    if pinches == 0:
        print("no pinched corner was generated", file=sys.stderr)
        return 1
    print(f"120 blobs agree with shapely ({pinches} pinched corners)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
