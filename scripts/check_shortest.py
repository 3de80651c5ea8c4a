#!/usr/bin/env python3
"""Checks the health bar's number texts against numpy's shortest round-trip formatting.

Usage: check_shortest.py SHORTEST_TABLE_EXE. The program prints "<float32 bits> <text>"
lines; each text must equal numpy's format_float_positional(np.float32(x), unique=True,
trim='-')."""
import subprocess
import sys

import numpy as np

out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
failures = []
count = 0
for line in out.splitlines():
    bits, text = line.split(" ", 1)
    x = np.array([int(bits, 16)], dtype=np.uint32).view(np.float32)[0]
    want = np.format_float_positional(x, unique=True, trim="-")
    count += 1
    if text != want:
        failures.append(f"{bits}: ours {text!r} numpy {want!r}")
if count < 10000:
    failures.append(f"only {count} values printed")
for f in failures[:20]:
    print(f)
print(f"{count} values, {len(failures)} differ")
sys.exit(1 if failures else 0)
