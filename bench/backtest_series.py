#!/usr/bin/env python3
"""Writes simulated series for the backtest benchmark: a long-format CSV of COUNT series of
length N (columns id, y) and, for R, the first R_COUNT of them one per line.

    backtest_series.py COUNT N R_COUNT LONG_CSV R_CSV

Series i is a stationary ARMA from a small table of orders and coefficients, with a mean
(scripts/simulate_arma.py's simulate, seed 1000 + i): what `--select 2,2 --mean` models."""
import os
import runpy
import sys

MODELS = [([0.7], []), ([0.5], [0.3]), ([], [0.4]), ([0.5, -0.3], []), ([], [])]


def main():
    count, n, r_count = (int(v) for v in sys.argv[1:4])
    long_csv, r_csv = sys.argv[4:6]
    here = os.path.dirname(os.path.abspath(__file__))
    simulate = runpy.run_path(os.path.join(here, "..", "scripts", "simulate_arma.py"))["simulate"]
    with open(long_csv, "w") as long_file, open(r_csv, "w") as r_file:
        long_file.write("id,y\n")
        for i in range(count):
            ar, ma = MODELS[i % len(MODELS)]
            y = simulate(ar, ma, 10.0 + i % 7, 1.0, n, 1000 + i)
            text = [repr(v) for v in y]
            long_file.write("".join(f"s{i:05d},{v}\n" for v in text))
            if i < r_count:
                r_file.write(",".join(text) + "\n")


if __name__ == "__main__":
    main()
