#!/usr/bin/env python3
"""--auto with several periods, Fourier terms among its options: the season table and JSON
say which were tried and chosen, periods that are not whole are taken, and a batch gives the
same bytes on any number of threads.

    test_season_fourier.py ARMAFIT [unittest arguments]
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import unittest

ARMAFIT = None


def run(args, text):
    done = subprocess.run([ARMAFIT] + args + ["-"], input=text, capture_output=True, text=True,
                          timeout=120)
    return done.returncode, done.stdout, done.stderr


def smooth_seasons(n, seed):
    """Two harmonics of 7 and one of 30.5, plus Gaussian noise of standard deviation 0.5."""
    g = random.Random(seed)
    return [30 + 4 * math.sin(2 * math.pi * t / 7) + 2 * math.cos(4 * math.pi * t / 7)
            + 5 * math.sin(2 * math.pi * t / 30.5) + g.gauss(0, 0.5) for t in range(n)]


def weak_cycle(n, turned, seed):
    """A cycle of 20 of amplitude 1, turned over in the last `turned` values, plus Gaussian
    noise of standard deviation 1: found by the phase means, its strength below 0.64."""
    g = random.Random(seed)
    return [20 + (1 if t < n - turned else -1) * math.cos(2 * math.pi * t / 20) + g.gauss(0, 1)
            for t in range(n)]


def values(numbers):
    return "".join("%r\n" % v for v in numbers)


class NotWhole(unittest.TestCase):
    def test_the_report_names_the_terms_chosen(self):
        # AICc takes the true pairs on most such noise, not on all: one seed in eight of the
        # first eight adds a third pair at 7; seed 1 is one of the others.
        text = values(smooth_seasons(240, 1))
        status, out, err = run(["--auto", "--period", "7,30.5", "--max-order", "2", "--forecast", "5"], text)
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertTrue(lines[0].startswith("automatic season, periods 7, 30.5: period 7 seasonal strength "),
                        lines[0])
        self.assertIn("; period 30.5 (tested at 31) seasonal strength ", lines[0])
        chosen = [line for line in lines if line.endswith("<- chosen")]
        self.assertEqual(len(chosen), 1, out)
        self.assertIn("Fourier terms 7:2, 30.5:1", chosen[0])
        self.assertNotIn("MSTL", out.split("automatic choice")[0])
        status, out, err = run(["--auto", "--period", "7,30.5", "--max-order", "2", "--json"], text)
        self.assertEqual(status, 0, err)
        best = json.loads(out)[0]
        season = best["choice"]["season"]
        self.assertEqual([(p["period"], p.get("cycle")) for p in season["periods"]], [(7, None), (31, 30.5)])
        self.assertEqual(season["fourier"], [{"period": 7, "pairs": 2}, {"period": 30.5, "pairs": 1}])
        self.assertTrue(season["chosen"].endswith("Fourier terms 7:2, 30.5:1"), season["chosen"])
        for option in season["options"]:
            self.assertEqual(option["deseason"], "none")
            self.assertEqual([t["pairs"] for t in option["fourier_trials"]][0], [1, 1])
        self.assertEqual(min(season["options"], key=lambda o: o["holdout_mase"])["transforms"], season["chosen"])
        # The final fit is the regression on those terms, each coefficient by its column's name.
        self.assertEqual([name for name in best["parameters"] if "-" in name],
                         ["S1-7", "C1-7", "S2-7", "C2-7", "S1-30.5", "C1-30.5"])

    def test_without_auto_a_fraction_is_refused(self):
        status, out, err = run(["--ar", "1", "--period", "7,30.5"], values(smooth_seasons(240, 7)))
        self.assertEqual((status, out), (2, ""))
        self.assertIn("30.5 is not a whole number of observations", err)
        self.assertIn("--auto without them chooses Fourier terms at it", err)


class WeakCycle(unittest.TestCase):
    def test_a_cycle_weak_by_strength_is_scored_against_no_season(self):
        # Seed 2: where the cycle goes on into the held-out cycle a season forecasts it best;
        # where it turns over there, no season does. The cycle of 6 is noise, left out.
        for turned, season_wins in ((0, True), (20, False)):
            text = values(weak_cycle(400, turned, 2))
            status, out, err = run(["--auto", "--period", "6,20", "--json"], text)
            self.assertEqual(status, 0, err)
            best = json.loads(out)[0]
            season = best["choice"]["season"]
            self.assertEqual([(p["period"], p["seasonal"], p.get("scored_on_phase_means"))
                              for p in season["periods"]], [(6, False, None), (20, False, True)])
            self.assertLess(season["periods"][1]["strength"], 0.64)
            self.assertLess(season["periods"][1]["phase_means_p_value"], 0.05)
            self.assertTrue(season["held_out"])
            self.assertEqual([o["transforms"].split(" 20:")[0] for o in season["options"]],
                             ["MSTL adjustment at period 20", "log, MSTL adjustment at period 20",
                              "Fourier terms", "log, Fourier terms", "none"])
            none = season["options"][-1]
            self.assertEqual((none["deseason"], none["log"], none["fourier"], none["failure"]),
                             ("none", False, None, None))
            lowest = min(season["options"], key=lambda o: o["holdout_mase"])
            self.assertEqual(lowest is none, not season_wins)
            self.assertEqual(season["chosen"], lowest["transforms"])
            self.assertEqual(best["deseason"] == "none" and season["fourier"] is None, not season_wins)
            status, out, err = run(["--auto", "--period", "6,20"], text)
            self.assertEqual(status, 0, err)
            lines = out.splitlines()
            self.assertIn("; period 20 seasonal strength %r (below 0.64), phase means beyond a trend of "
                          % season["periods"][1]["strength"], lines[0])
            self.assertIn("(below 0.05), so scored with no season as one more option; each option fitted "
                          "by --auto (orders up to 2,2,2) to all but the last 20 observations", lines[0])
            self.assertEqual(lines[0].count("so scored with no season"), 1)
            table = lines[[line.split() for line in lines].index(["option", "holdout_mase"]):][:6]
            self.assertEqual(table[5].split()[:2], ["none", repr(none["holdout_mase"])], table)
            self.assertEqual(table[5].endswith("<- chosen"), not season_wins, table)


class Batch(unittest.TestCase):
    def test_jobs_1_and_4_give_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "long.csv")
            with open(path, "w") as f:
                f.write("id,value\n")
                for key, seed in (("a", 1), ("b", 2), ("c", 3)):
                    for v in smooth_seasons(240, seed):
                        f.write("%s,%r\n" % (key, v))
            for fmt in ("table", "jsonl"):
                outputs = set()
                for jobs in ("1", "4"):
                    done = subprocess.run([ARMAFIT, "--by", "id", "--column", "value", "--auto", "--period", "7,30.5",
                                           "--max-order", "2", "--forecast", "3", "--format", fmt, "--jobs", jobs,
                                           path], capture_output=True, text=True, timeout=120)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    outputs.add((done.stdout, done.stderr))
                self.assertEqual(len(outputs), 1, fmt)
                self.assertIn("Regression with ARIMA" if fmt == "table" else "Fourier terms 7:", outputs.pop()[0])


if __name__ == "__main__":
    ARMAFIT = sys.argv.pop(1)
    unittest.main()
