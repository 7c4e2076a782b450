#!/usr/bin/env python3
"""Coverage of the seasonal routes' intervals on simulated series whose future is known.

Usage: bench/seasonal_coverage_sim.py ARMAFIT_TOOL [SERIES] [SEED]

Each series is a local level (a random walk) plus a fixed seasonal pattern of period 12
plus white noise, in three mixes of level and noise variance and two lengths (4 and 12
years); the next 18 values are forecast with `--period 12 --auto` and the seasonal
difference or the STL adjustment fixed, and the share of them inside the 80% and 95%
intervals printed per route, mix and length. Nothing here is tuned to the real series
of bench/compare_seasonal.sh.
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile

tool = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
H = 18
mixes = {"level 1, noise 1": (1.0, 1.0), "level 0.3, noise 1": (0.3, 1.0),
         "level 1, noise 0.3": (1.0, 0.3)}
routes = {"--seasonal-diff 1": ["--seasonal-diff", "1"], "--deseason stl": ["--deseason", "stl"]}


def simulate(n, level_sd, noise_sd):
    pattern = [rng.gauss(0.0, 3.0) for _ in range(12)]
    mean = sum(pattern) / 12.0
    level, out = 100.0, []
    for t in range(n + H):
        level += rng.gauss(0.0, level_sd)
        out.append(level + pattern[t % 12] - mean + rng.gauss(0.0, noise_sd))
    return out


def coverage(y, n, arguments, work):
    path = os.path.join(work, "series.txt")
    with open(path, "w") as f:
        f.write("\n".join("%.17g" % v for v in y[:n]) + "\n")
    out = subprocess.run([tool, "--auto", "--period", "12", *arguments, "--jobs", "1",
                          "--forecast", str(H), "--json", path],
                         capture_output=True, text=True, check=True).stdout
    r = json.loads(out)
    r = r[0] if isinstance(r, list) else r
    hits = {}
    for band in r["intervals"]:
        inside = [lo <= a <= hi for lo, hi, a in zip(band["lower"], band["upper"], y[n:])]
        hits[band["level"]] = sum(inside)
    return hits


print("| route | series | years | 80% coverage | 95% coverage |\n|---|---|---|---|---|")
with tempfile.TemporaryDirectory() as work:
    for years in (4, 12):
        n = 12 * years
        for mix, (level_sd, noise_sd) in mixes.items():
            ys = [simulate(n, level_sd, noise_sd) for _ in range(count)]
            for route, arguments in routes.items():
                total = {80.0: 0, 95.0: 0}
                for y in ys:
                    for level, k in coverage(y, n, arguments, work).items():
                        total[float(level)] += k
                print("| %s | %s | %d | %.3f | %.3f |" % (route, mix, years,
                      total[80.0] / (count * H), total[95.0] / (count * H)), flush=True)
