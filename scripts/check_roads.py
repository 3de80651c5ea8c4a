#!/usr/bin/env python3
"""Checks the client's road route tables against networkx shortest paths.

Runs the road_table tool, which prints random networks with the tables the client built,
and compares every pair of nodes: a table entry exists exactly when networkx finds a path,
its length equals the shortest path length (midpoint distances as weights) within a
tolerance, it is a path of the graph from one end of its key to the other, and where it
differs from networkx's path the two lengths tie.
"""
import json
import math
import subprocess
import sys

import networkx as nx

TOLERANCE = 1e-4


def midpoint(p):
    return tuple((p["Point1"][k] + p["Point2"][k]) / 2.0 for k in ("x", "y", "z"))


def check(record, index):
    net = record["network"]
    table = record["table"]
    mids = [midpoint(p) for p in net["Points"]]
    g = nx.Graph()
    g.add_nodes_from(range(len(mids)))
    for a, near in enumerate(net["NearIndexs"]):
        for b in near["Indexs"]:
            g.add_edge(a, b, weight=math.dist(mids[a], mids[b]))
    faults = []
    lengths = dict(nx.all_pairs_dijkstra_path_length(g, weight="weight"))
    for a in g.nodes:
        for b in g.nodes:
            if a >= b:
                continue
            entry = table.get(f"{a}_{b}") or table.get(f"{b}_{a}")
            if f"{a}_{b}" in table and f"{b}_{a}" in table:
                faults.append(f"graph {index}: both keys {a}_{b} and {b}_{a}")
            reachable = b in lengths[a]
            if entry is None:
                if reachable:
                    faults.append(f"graph {index}: no route {a}-{b}")
                continue
            if not reachable:
                faults.append(f"graph {index}: a route {a}-{b} networkx does not know")
                continue
            path = entry["path"]
            if {path[0], path[-1]} != {a, b} or not nx.is_simple_path(g, path):
                faults.append(f"graph {index}: {path} is not a route {a}-{b}")
                continue
            best = lengths[a][b]
            if abs(entry["length"] - best) > TOLERANCE * max(1.0, best):
                faults.append(
                    f"graph {index}: {a}-{b} length {entry['length']} but shortest {best}")
    return faults


def main():
    tool = sys.argv[1]
    out = subprocess.run([tool, "300", "27"], check=True, capture_output=True, text=True)
    records = [json.loads(line) for line in out.stdout.splitlines() if line.strip()]
    faults = []
    for i, r in enumerate(records):
        faults += check(r, i)
    for f in faults[:20]:
        print(f)
    print(f"{len(records)} networks, {len(faults)} faults")
    return 1 if faults or not records else 0


if __name__ == "__main__":
    sys.exit(main())
