#!/usr/bin/env python3
"""The automatic season's line when nothing could be held out: why not, and what was taken.

    test_season_report.py ARMAFIT [unittest arguments]

A seasonal difference leaves --auto n - S observations, and it needs 4: at periods 2 and 3
a short series cannot take one, so no seasonal step is taken and the line says why; a
series the seasonal naive forecast fits exactly has no MASE to score options by, however
long it is.
"""
import json
import subprocess
import sys
import unittest

ARMAFIT = None


def run(args, text):
    done = subprocess.run([ARMAFIT] + args + ["-"], input=text, capture_output=True, text=True,
                          timeout=120)
    if done.returncode != 0:
        raise AssertionError("%s: status %d\n%s" % (" ".join(args), done.returncode, done.stderr))
    return done.stdout


def values(numbers):
    return "".join("%r\n" % v for v in numbers)


class NotHeldOut(unittest.TestCase):
    def test_the_line_says_why_and_what_was_taken(self):
        start = " (below 0.05); "  # the phase means test passed too
        cases = [  # name, series, S, after the strength, the transforms chosen
            ("period 2, 3 left", [1, 9, 2, 8, 1], 2,
             "too short to hold out a cycle, and a seasonal difference at lag 2 would leave 3 "
             "observations (--auto needs 4): no seasonal step", "none"),
            ("period 3, 3 left", [1, 9, 5, 1.2, 8.9, 5.1], 3,
             "too short to hold out a cycle, and a seasonal difference at lag 3 would leave 3 "
             "observations (--auto needs 4): no seasonal step", "none"),
            ("period 2, 4 left", [1, 9, 2, 8, 1, 9], 2,
             "too short to hold out a cycle: seasonal difference at lag 2", "seasonal difference at lag 2"),
            ("ten exact cycles", [1, 5, 3, 8] * 10, 4,
             "the seasonal naive forecast has no error on the training part, no MASE to score by: "
             "seasonal difference at lag 4", "seasonal difference at lag 4"),
        ]
        for name, series, S, said, chosen in cases:
            with self.subTest(name):
                args = ["--auto", "--period", str(S)]
                first = run(args, values(series)).splitlines()[0]
                self.assertTrue(first.startswith("automatic season, period %d: seasonal strength " % S), first)
                self.assertIn("(at least 0.64); phase means ", first)
                self.assertTrue(first.endswith(start + said), first)
                best = json.loads(run(args + ["--json"], values(series)))[0]
                season = best["choice"]["season"]
                self.assertEqual((season["seasonal"], season["held_out"], season["chosen"]), (True, False, chosen))
                self.assertEqual(best["seasonal_diff"], 0 if chosen == "none" else 1)


if __name__ == "__main__":
    ARMAFIT = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
