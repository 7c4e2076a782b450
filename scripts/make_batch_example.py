#!/usr/bin/env python3
"""Writes examples/data/stores.csv: daily sales of four stores in long format, one row per
store and day, the stores' rows interleaved as an export from a database would have them.

Each store is an ARMA series from simulate_arma.py with its own orders, mean and seed; values
are rounded to cents. Run from the repository's root: scripts/make_batch_example.py
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simulate_arma import simulate  # noqa: E402

STORES = [
    # key, ar, ma, mean, sigma, seed
    ("Lyon", [0.6], [0.3], 120.0, 8.0, 11),
    ("Nantes", [0.4, 0.2], [], 80.0, 5.0, 12),
    ("Saint-Denis, north", [], [0.5], 200.0, 12.0, 13),
    ('The "Corner" shop', [0.8], [], 45.0, 3.0, 14),
]
DAYS = 90


def main():
    first = datetime.date(2026, 1, 1)
    series = {key: simulate(ar, ma, mean, sigma, DAYS, seed)
              for key, ar, ma, mean, sigma, seed in STORES}
    # No comment line: a table is read as the programs that write tables write it.
    lines = ["date,store,sales"]
    for day in range(DAYS):
        date = (first + datetime.timedelta(days=day)).isoformat()
        for key, *_ in STORES:
            field = '"' + key.replace('"', '""') + '"' if ("," in key or '"' in key) else key
            lines.append(f"{date},{field},{series[key][day]:.2f}")
    path = os.path.join("examples", "data", "stores.csv")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
