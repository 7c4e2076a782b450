#!/usr/bin/env python3
"""Writes cases.txt, the table of fits that the host runs on every platform.

Run from this directory: python3 make_cases.py > cases.txt
The table is checked in; rerun only to change the cases. Every double is written as the
16 hex digits of its bit pattern, so that no platform's decimal parser takes part.

Format, one case per line:
  NAME p q reserved has_mean has_drift has_quadratic n y[0..n-1] start[0..k-1]
with k = p + q + one for each switch that is nonzero.
"""
import math
import random
import struct

rng = random.Random(20240611)


def bits(x):
    return struct.pack(">d", x).hex()


def param_count(p, q, mean, drift, quadratic):
    return p + q + (mean != 0) + (drift != 0) + (quadratic != 0)


def simulate(n, phi, theta, mu=0.0, delta=0.0, gamma=0.0, scale=1.0):
    """An ARMA path with a deterministic part mu + delta t + gamma t^2, t = 1 .. n."""
    burn = 50
    e = [rng.gauss(0.0, 1.0) for _ in range(n + burn)]
    x = [0.0] * (n + burn)
    for t in range(n + burn):
        v = e[t]
        for i, c in enumerate(phi):
            if t - 1 - i >= 0:
                v += c * x[t - 1 - i]
        for j, c in enumerate(theta):
            if t - 1 - j >= 0:
                v += c * e[t - 1 - j]
        x[t] = v
    return [mu + delta * (t + 1) + gamma * (t + 1) ** 2 + scale * x[burn + t] for t in range(n)]


def stationary_ar(p):
    """Coefficients of a stationary AR polynomial, built from roots outside the unit circle."""
    poly = [1.0]
    for _ in range(p):
        r = rng.choice([-1.0, 1.0]) * rng.uniform(1.3, 4.0)
        poly = [a - b / r for a, b in zip(poly + [0.0], [0.0] + poly)]
    return [-c for c in poly[1:]]


cases = []


def case(name, p, q, y, start, mean=0, drift=0, quadratic=0, reserved=0):
    k = param_count(p, q, mean, drift, quadratic)
    assert len(start) == k, name
    cases.append((name, p, q, reserved, mean, drift, quadratic, y, start))


ar1 = simulate(80, [0.6], [], mu=2.0)
arma = simulate(120, [0.5, -0.3], [0.4])
trend = simulate(100, [0.3], [0.2], mu=1.0, delta=0.05, gamma=0.002)
mean_ar1 = sum(ar1) / len(ar1)

# Every shape of the parameter layout, k = 0 and k = 1 included.
case("k0_white_noise", 0, 0, ar1, [])
case("k1_mean", 0, 0, ar1, [0.0], mean=1)
case("k1_ar1", 1, 0, ar1, [0.0])
case("k1_ma1", 0, 1, arma, [0.1])
case("k1_drift", 0, 0, trend, [0.0], drift=1)
case("k1_quadratic", 0, 0, trend, [0.0], quadratic=1)
case("ar1_mean", 1, 0, ar1, [0.0, mean_ar1], mean=1)
case("ar2", 2, 0, arma, [0.0, 0.0])
case("ma2", 0, 2, arma, [0.0, 0.0])
case("arma11_mean", 1, 1, ar1, [0.1, 0.1, mean_ar1], mean=1)
case("arma21", 2, 1, arma, [0.1, 0.0, 0.1])
case("arma21_mean_drift", 2, 1, trend, [0.0, 0.0, 0.0, 1.0, 0.0], mean=1, drift=1)
case("arma11_all_trends", 1, 1, trend, [0.0, 0.0, 1.0, 0.0, 0.0], mean=1, drift=1, quadratic=1)
case("arma32", 3, 2, arma, [0.1, 0.0, 0.0, 0.1, 0.0])
case("trends_only", 0, 0, trend, [1.0, 0.0, 0.0], mean=1, drift=1, quadratic=1)
case("ar2_drift_quadratic", 2, 0, trend, [0.0, 0.0, 0.0, 0.0], drift=1, quadratic=1)
case("switch_bytes_2_255", 1, 0, trend, [0.0, 1.0, 0.0], mean=2, drift=255)
case("reserved_ignored", 1, 1, ar1, [0.1, 0.1, mean_ar1], mean=1, reserved=-77)

# Short series, down to one observation, and degenerate ones.
case("n1_arma11_mean", 1, 1, ar1[:1], [0.0, 0.0, 0.0], mean=1)
case("n2_ar2_ma1", 2, 1, ar1[:2], [0.0, 0.0, 0.0])
case("n3_ar1_mean", 1, 0, ar1[:3], [0.0, 0.0], mean=1)
case("constant_series_mean", 0, 0, [3.25] * 30, [3.25], mean=1)
case("constant_series_ar1", 1, 0, [3.25] * 30, [0.5])
case("large_scale", 1, 1, [1e6 + 1e3 * v for v in ar1], [0.0, 0.0, 1e6], mean=1)
case("tiny_scale", 1, 0, [1e-9 * v for v in ar1], [0.0, 0.0], mean=1)
case("nan_observation", 1, 0, ar1[:20] + [math.nan] + ar1[21:40], [0.0, 0.0], mean=1)

# Starts the search rejects, and starts on its bounds.
case("start_above_bound", 1, 0, ar1, [1e103, 0.0], mean=1)
case("start_nan", 1, 0, ar1, [math.nan, 0.0], mean=1)
case("start_nan_second_slot", 1, 0, ar1, [0.0, math.nan], mean=1)
case("start_minus_inf_k1", 0, 0, ar1, [-math.inf], mean=1)
case("start_on_bound", 1, 0, ar1, [1e102, 0.0], mean=1)

# Random fits from a fixed seed: orders, switches, lengths, scales and starts all drawn.
for i in range(40):
    p = rng.randint(0, 3)
    q = rng.randint(0, 2)
    mean, drift, quadratic = (rng.random() < 0.5 for _ in range(3))
    n = rng.randint(12, 250)
    mu = rng.uniform(-5.0, 5.0) if mean else 0.0
    delta = rng.uniform(-0.1, 0.1) if drift else 0.0
    gamma = rng.uniform(-1e-3, 1e-3) if quadratic else 0.0
    theta = [rng.uniform(-0.7, 0.7) for _ in range(q)]
    y = simulate(n, stationary_ar(p), theta, mu, delta, gamma, scale=10 ** rng.uniform(-2, 2))
    start = [rng.uniform(-0.3, 0.3) for _ in range(p + q)]
    if mean:
        start.append(sum(y) / n)
    if drift:
        start.append(0.0)
    if quadratic:
        start.append(0.0)
    case("random_%02d" % i, p, q, y, start, int(mean), int(drift), int(quadratic),
         reserved=rng.randint(-3, 3))

# Appended after the random fits, so that those keep their draws.
# Subnormal observations, and observations whose squares are subnormal: what flush-to-zero
# and denormals-are-zero would change.
case("subnormal_observations", 1, 0, [1e-310 * v for v in ar1[:40]], [0.0, 0.0], mean=1)
case("subnormal_squares", 1, 1, [1e-160 * v for v in arma[:60]], [0.1, 0.1, 0.0], mean=1)
# Fits that use up their evaluation budget: BOBYQA's 5000 evaluations, and the
# single-variable search on one observation, where the objective is +inf off the mean.
case("budget_bobyqa_all_terms", 1, 1, [1.0, 2.5, 2.0, 3.5, 3.0, 4.2, 5.1, 4.8, 6.0, 6.3],
     [0.5, 0.2, 1.0, 0.1, 0.01], mean=1, drift=1, quadratic=1)
case("budget_single_variable", 0, 0, [3.0], [0.5], mean=1)

print("# Fits that every build of the library must report bit for bit alike.")
print("# Made by make_cases.py (fixed seed); doubles are bit patterns in hex.")
for name, p, q, reserved, mean, drift, quadratic, y, start in cases:
    fields = [name, str(p), str(q), str(reserved), str(mean), str(drift), str(quadratic),
              str(len(y))] + [bits(v) for v in y] + [bits(v) for v in start]
    print(" ".join(fields))
