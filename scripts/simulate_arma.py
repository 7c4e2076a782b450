#!/usr/bin/env python3
"""Simulates an ARMA(p, q) series with mean, one value per line, reproducibly.

    y[t] = mu + sum_j ar[j] * (y[t-j] - mu) + e[t] + sum_j ma[j] * e[t-j]

with e[t] ~ N(0, sigma^2) from Python's random.Random(seed).gauss, after a burn-in of
200 values. This is the sign convention of armafit: the MA terms enter with a plus sign.

    simulate_arma.py --ar 0.6 --ma 0.3 --mean 10 --n 500 --seed 2026 > arma11.txt

With --integrate LEVEL the values are added up from LEVEL (the series is then an ARIMA with
d = 1 whose differences are the ARMA above), and --decimals D rounds what is printed.
"""
import argparse
import random


def numbers(text):
    return [float(v) for v in text.split(",")] if text else []


def simulate(ar, ma, mu, sigma, n, seed, burn_in=200):
    rng = random.Random(seed)
    y, e = [], []
    for _ in range(n + burn_in):
        shock = rng.gauss(0.0, sigma)
        value = mu + shock
        value += sum(a * (y[-j] - mu) for j, a in enumerate(ar, 1) if j <= len(y))
        value += sum(m * e[-j] for j, m in enumerate(ma, 1) if j <= len(e))
        y.append(value)
        e.append(shock)
    return y[burn_in:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ar", type=numbers, default=[], help="AR coefficients, comma separated")
    parser.add_argument("--ma", type=numbers, default=[], help="MA coefficients, comma separated")
    parser.add_argument("--mean", type=float, default=0.0)
    parser.add_argument("--sigma", type=float, default=1.0)
    parser.add_argument("--n", type=int, required=True)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--integrate", type=float, default=None, metavar="LEVEL")
    parser.add_argument("--decimals", type=int, default=None)
    parser.add_argument("--gaps", type=int, default=0,
                        help="this many values, at places drawn from the seed, printed as NA")
    args = parser.parse_args()
    values = simulate(args.ar, args.ma, args.mean, args.sigma, args.n, args.seed)
    if args.integrate is not None:
        level, summed = args.integrate, []
        for v in values:
            level += v
            summed.append(level)
        values = summed
    gaps = set(random.Random(args.seed + 1).sample(range(len(values)), args.gaps))
    for i, value in enumerate(values):
        if i in gaps:
            print("NA")
        else:
            print(repr(value) if args.decimals is None else "%.*f" % (args.decimals, value))


if __name__ == "__main__":
    main()
