#!/usr/bin/env python3
"""Checks the engine's animation curve against scipy's cubic Hermite spline.

A curve whose keys have different in and out tangents is not one Hermite spline, so each
segment is checked against its own two-key spline (left key's out tangent, right key's in
tangent). Outside the keys the curve holds the end values. Usage: check_animation_curve.py
<curve-eval binary>.
"""
import random
import subprocess
import sys

import numpy as np
from scipy.interpolate import CubicHermiteSpline


def f32(x):
    return float(np.float32(x))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    rng = random.Random(1905)
    times = [0.0]
    for _ in range(7):
        times.append(times[-1] + rng.uniform(0.05, 2.0))
    keys = [(f32(t), f32(rng.uniform(-10, 10)), f32(rng.uniform(-20, 20)),
             f32(rng.uniform(-20, 20))) for t in times]
    lo, hi = keys[0][0] - 1.0, keys[-1][0] + 1.0
    samples = [f32(lo + (hi - lo) * i / 9999.0) for i in range(10000)]
    # Every key time itself, too.
    samples[: len(keys)] = [k[0] for k in keys]

    text = "%d\n" % len(keys)
    text += "".join("%.9g %.9g %.9g %.9g\n" % k for k in keys)
    text += "%d\n" % len(samples) + "".join("%.9g\n" % t for t in samples)
    out = subprocess.run([sys.argv[1]], input=text, capture_output=True, text=True, check=True)
    got = [float(v) for v in out.stdout.split()]
    if len(got) != len(samples):
        print("expected %d values, got %d" % (len(samples), len(got)), file=sys.stderr)
        return 1

    splines = [CubicHermiteSpline([a[0], b[0]], [a[1], b[1]], [a[3], b[2]])
               for a, b in zip(keys, keys[1:])]
    bad = 0
    for t, a in zip(samples, got):
        if t <= keys[0][0]:
            b = keys[0][1]
        elif t >= keys[-1][0]:
            b = keys[-1][1]
        else:
            i = max(j for j in range(len(keys) - 1) if keys[j][0] <= t)
            b = float(splines[i](t))
        if abs(a - b) > 1e-5 * max(1.0, abs(b)):
            bad += 1
            if bad <= 5:
                print("t=%r: curve %r, scipy %r" % (t, a, b), file=sys.stderr)
    if bad:
        print("%d of %d samples differ" % (bad, len(samples)), file=sys.stderr)
        return 1
    print("animation curve matches scipy at %d samples" % len(samples))
    return 0


if __name__ == "__main__":
    sys.exit(main())
