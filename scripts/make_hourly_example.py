#!/usr/bin/env python3
"""Writes examples/data/load.txt: six weeks of hourly electricity load (MW), with a daily and
a weekly cycle, for the MSTL adjustment at periods 24 and 168.

The load is a level, a daily profile (low at night, peaks in the morning and the evening), a
weekly one (weekends lighter) and AR(1) noise from simulate_arma.py; values are rounded to
one decimal. Run from the repository's root: scripts/make_hourly_example.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simulate_arma import simulate  # noqa: E402

HOURS = 6 * 168


def daily(hour):
    """Two peaks, at 8 and 19 o'clock, over a night trough."""
    return (-60.0 * math.cos(2.0 * math.pi * hour / 24.0) + 25.0 * math.exp(-((hour - 8) ** 2) / 4.0)
            + 40.0 * math.exp(-((hour - 19) ** 2) / 6.0))


def weekly(day):
    """Monday to Friday alike, Saturday lighter, Sunday lighter still."""
    return (12.0, 14.0, 14.0, 13.0, 10.0, -20.0, -43.0)[day]


def main():
    noise = simulate([0.7], [], 0.0, 6.0, HOURS, 41)
    lines = ["# Hourly electricity load (MW) over six weeks from a Monday 0:00: a level of 500, a",
             "# daily and a weekly profile and AR(1) noise (ar1 = 0.7, sigma = 6)",
             "# made by: scripts/make_hourly_example.py"]
    for t in range(HOURS):
        value = 500.0 + daily(t % 24) + weekly((t // 24) % 7) + noise[t]
        lines.append(f"{value:.1f}")
    with open(os.path.join("examples", "data", "load.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
