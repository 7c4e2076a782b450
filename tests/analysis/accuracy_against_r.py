#!/usr/bin/env python3
"""The accuracy measures of backtests against R's forecast package, to 1e-12 relative.

    accuracy_against_r.py BACKTEST_SCORES RSCRIPT ACCURACY_AGAINST_R.R EXAMPLES_DATA

BACKTEST_SCORES prints a backtest's forecasts and its scores; the R script scores the same
forecasts. R's accuracy() gives MAE, RMSE, MAPE, the mean error and the MASE scale; both
sides compute means in a different order, so they agree to rounding, not bit for bit.
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCORES = RSCRIPT = R_SCRIPT = DATA = None
TOLERANCE = 1e-12


def series(name):
    with open(os.path.join(DATA, name)) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


class against_r(unittest.TestCase):
    def check(self, values, horizon, origins, step, period, how):
        with tempfile.TemporaryDirectory() as tmp:
            y_file = os.path.join(tmp, "y.txt")
            with open(y_file, "w") as f:
                f.write("\n".join(values) + "\n")
            done = subprocess.run([SCORES, y_file, str(horizon), str(origins), str(step),
                                   str(period), how], capture_output=True, text=True, check=True)
            ours = json.loads(done.stdout)
            rows_file = os.path.join(tmp, "forecasts.csv")
            with open(rows_file, "w", newline="") as f:
                w = csv.writer(f)
                w.writerow(["train_n", "h", "forecast", "actual", "lower80", "upper80",
                            "lower95", "upper95"])
                for o in ours["origins"]:
                    for h in range(horizon):
                        w.writerow([o["train_n"], h + 1] +
                                   [repr(o[k][h]) for k in ("forecast", "actual", "lower80",
                                                            "upper80", "lower95", "upper95")])
            out_file = os.path.join(tmp, "r.csv")
            subprocess.run([RSCRIPT, R_SCRIPT, y_file, rows_file, str(period), out_file],
                           check=True, capture_output=True)
            with open(out_file) as f:
                theirs = list(csv.DictReader(f))
        self.assertEqual(len(theirs), 10 * (horizon + 1))
        for row in theirs:
            part = ours["pooled"] if row["part"] == "pooled" else \
                ours["by_horizon"][int(row["part"][1:]) - 1]
            expected = float(row["value"])
            got = part[row["measure"]]
            with self.subTest(part=row["part"], measure=row["measure"]):
                self.assertLessEqual(abs(got - expected), TOLERANCE * abs(expected),
                                     f"{got!r} vs R's {expected!r}")

    def test_holdout_of_a_trending_series(self):
        self.check(series("visitors.txt"), 12, 1, 1, 1, "auto")

    def test_rolling_origin_of_an_arma_series(self):
        self.check(series("arma11.txt"), 5, 8, 3, 1, "select")

    def test_seasonal_naive_scale(self):
        self.check(series("visitors.txt"), 6, 4, 2, 12, "select")


if __name__ == "__main__":
    SCORES, RSCRIPT, R_SCRIPT, DATA = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
