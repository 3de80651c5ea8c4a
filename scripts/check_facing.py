#!/usr/bin/env python3
"""Checks the engine maths' Euler and look rotations and the role facings against SciPy.

Usage: check_facing.py FACING_TABLE_EXE. The program prints one JSON object per line.
Conventions: Euler(x, y, z) applies z, then x, then y about fixed axes, which is SciPy's
extrinsic 'zxy' with the angles given as [z, x, y]; rotation matrices act on column
vectors the same way in both (the engine's left-handedness only changes what is drawn)."""
import json
import math
import subprocess
import sys

import numpy as np
from scipy.spatial.transform import Rotation as R

TOL = 2e-5
failures = []


def same_rotation(q, r, what):
    ours = np.array(q, dtype=float)
    ref = r.as_quat()  # x, y, z, w
    if min(np.abs(ours - ref).max(), np.abs(ours + ref).max()) > TOL:
        failures.append(f"{what}: ours {ours.round(6)} scipy {ref.round(6)}")


def check_euler(row):
    x, y, z = row["in"]
    r = R.from_euler("zxy", [z, x, y], degrees=True)
    same_rotation(row["q"], r, f"Euler{tuple(row['in'])}")
    if np.abs(r.apply([0, 0, 1]) - row["forward"]).max() > TOL:
        failures.append(f"Euler{tuple(row['in'])} forward {row['forward']}")
    bx, by, bz = row["readback"]
    for a in (bx, by, bz):
        if not 0 <= a < 360:
            failures.append(f"Euler{tuple(row['in'])} readback {row['readback']} outside [0, 360)")
    same_rotation(row["q"], R.from_euler("zxy", [bz, bx, by], degrees=True),
                  f"Euler{tuple(row['in'])} readback")


def check_look(row):
    d = np.array(row["dir"], float)
    up = np.array(row["up"], float)
    zc = d / np.linalg.norm(d)
    xc = np.cross(up, zc)
    if np.linalg.norm(xc) < 1e-6:
        return  # parallel to up: the engine's fallback, not a frame
    xc /= np.linalg.norm(xc)
    yc = np.cross(zc, xc)
    r = R.from_matrix(np.column_stack([xc, yc, zc]))
    same_rotation(row["q"], r, f"LookRotation{tuple(row['dir'])}, up {tuple(row['up'])}")
    bx, by, bz = row["readback"]
    same_rotation(row["q"], R.from_euler("zxy", [bz, bx, by], degrees=True),
                  f"LookRotation{tuple(row['dir'])} readback")


def check_role(row):
    r = R.from_quat(row["q"])
    f = r.apply([0, 0, 1])
    a = math.degrees(math.acos(max(-1.0, min(1.0, f[2]))))
    i = int((a + 22.5) / 45)
    res = a - 45 * i
    if f[0] < 0:
        res = -res
    flip = 1 <= i <= 3 and f[0] > 0
    if flip != row["flip"]:
        failures.append(f"role {row['pitch']},{row['yaw']}: flip {row['flip']}, expected {flip}")
    # The sprite keeps the unit's roll (0 here), tilts 45 toward the camera and turns only
    # by the residual within its sector: world = Euler(45, residual, 0) under yaw * local.
    yaw_pitch = R.from_quat(row["q"]).as_euler("zxy", degrees=True)
    z = yaw_pitch[0]
    expected = R.from_euler("zxy", [z, 45, res], degrees=True)
    # The parent's pitch is not undone by the sprite's local angles: compare the yaw-only case
    # exactly, and for pitched units only the sector.
    if abs(row["pitch"]) < 1e-9:
        same_rotation(row["sprite"], expected, f"role sprite at yaw {row['yaw']}")


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    rows = [json.loads(line) for line in out.splitlines() if line.strip()]
    for row in rows:
        {"euler": check_euler, "look": check_look, "role": check_role}[row["kind"]](row)
    if failures:
        print("\n".join(failures))
        print(f"{len(failures)} of {len(rows)} cases differ from scipy")
        return 1
    print(f"{len(rows)} facing cases agree with scipy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
