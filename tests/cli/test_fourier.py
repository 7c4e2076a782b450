#!/usr/bin/env python3
"""--fourier P:K as the tool takes it: each malformed item named (exit 2), and a fit with the
Fourier columns that is the fit with the same columns given by --xreg, byte for byte.

    test_fourier.py ARMAFIT EXAMPLES_DATA [unittest arguments]

The columns given to --xreg are made here, independently of the tool: the phase
u = (k t mod P) / P as one double division, then sin and cos of 2 pi u by mpmath at 200 bits,
rounded to the nearest double, which is what the tool's columns promise to be for an
integer P; the file holds them in their shortest round-trip form.
"""
import os
import subprocess
import sys
import tempfile
import unittest

import mpmath

ARMAFIT = None
DATA = None


def run(args, cwd=None):
    return subprocess.run([ARMAFIT] + args, capture_output=True, text=True, timeout=120, cwd=cwd)


def airline():
    with open(os.path.join(DATA, "airpass.txt")) as f:
        return [float(line) for line in f if line.strip() and not line.startswith("#")]


def fourier_columns(P, K, first, rows):
    """Names and columns sin, cos of 2 pi k t / P for an integer P, k = 1 .. K."""
    mpmath.mp.prec = 200
    names, columns = [], []
    for k in range(1, K + 1):
        twice_u = [2.0 * ((k * t % P) / P) for t in range(first, first + rows)]
        names += ["S%d-%d" % (k, P), "C%d-%d" % (k, P)]
        columns.append([float(mpmath.sinpi(mpmath.mpf(v))) for v in twice_u])
        columns.append([float(mpmath.cospi(mpmath.mpf(v))) for v in twice_u])
    return names, columns


def write_table(path, names, columns):
    with open(path, "w") as f:
        f.write(",".join(names) + "\n")
        for row in zip(*columns):
            f.write(",".join(repr(v) for v in row) + "\n")


class Items(unittest.TestCase):
    def test_each_malformed_item_is_named(self):
        series = os.path.join(DATA, "airpass.txt")
        cases = [  # --fourier value, the message
            ("12", 'expected P:K (a period and a number of sine and cosine pairs), not "12"'),
            ("12:2,7", 'expected P:K (a period and a number of sine and cosine pairs), not "7"'),
            ("12:", 'expected P:K (a period and a number of sine and cosine pairs), not "12:"'),
            ("x:1", 'expected P:K (a period and a number of sine and cosine pairs), not "x:1"'),
            ("12:2,", 'expected P:K (a period and a number of sine and cosine pairs), not ""'),
            ("2:1", '"2:1": the period must be above 2 and at most 1000000'),
            ("-12:1", '"-12:1": the period must be above 2 and at most 1000000'),
            ("nan:1", 'expected P:K (a period and a number of sine and cosine pairs), not "nan:1"'),
            ("12:0", '"12:0": the number of pairs must be a whole number from 1'),
            ("12:1.5", '"12:1.5": the number of pairs must be a whole number from 1'),
            ("7.5:4", '"7.5:4": 4 pairs need a period of at least 8, not 7.5'),
            ("24:1,168:2,24:3", '"24:3": period 24 is already Fourier term 1'),
        ]
        for value, message in cases:
            with self.subTest(value=value):
                done = run(["--fourier", value, series])
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr, "armafit: --fourier: %s\n" % message)

    def test_css_is_refused(self):
        done = run(["--fourier", "12:1", "--method", "css", os.path.join(DATA, "airpass.txt")])
        self.assertEqual(done.returncode, 2)
        self.assertIn("--method css cannot fit --fourier", done.stderr)


class SameFitAsXreg(unittest.TestCase):
    def test_fourier_columns_are_the_xreg_columns(self):
        y = airline()
        n, h = len(y), 12
        names, columns = fourier_columns(12, 2, 0, n)
        future_names, future = fourier_columns(12, 2, n, h)
        with tempfile.TemporaryDirectory() as d:
            write_table(os.path.join(d, "series.csv"), ["y"] + names, [y] + columns)
            write_table(os.path.join(d, "future.csv"), future_names, future)
            model = ["--ar", "1", "--diff", "1", "--forecast", str(h), "--column", "y"]
            for extra in ([], ["--json"]):
                with self.subTest(json=bool(extra)):
                    fourier = run(model + extra + ["--fourier", "12:2", "series.csv"], cwd=d)
                    xreg = run(model + extra + ["--xreg", ",".join(names), "--future",
                                                "future.csv", "series.csv"], cwd=d)
                    self.assertEqual(fourier.returncode, 0, fourier.stderr)
                    self.assertEqual(xreg.returncode, 0, xreg.stderr)
                    self.assertEqual(fourier.stdout, xreg.stdout)
                    self.assertEqual(fourier.stderr, xreg.stderr)
            table = run(model + ["--fourier", "12:2", "series.csv"], cwd=d).stdout
            rows = [line.split()[0] for line in table.splitlines() if line.strip()]
            for name in names:
                self.assertIn(name, rows)

    def test_a_vanishing_sine_is_left_out(self):
        # Period 4 with 2 pairs: sin(pi t) is zero at every t, so only S1-4, C1-4, C2-4 are fitted.
        done = run(["--fourier", "4:2", os.path.join(DATA, "visitors.txt"), "--diff", "1"])
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [line.split()[0] for line in done.stdout.splitlines() if line.strip()]
        for name in ("S1-4", "C1-4", "C2-4"):
            self.assertIn(name, rows)
        self.assertNotIn("S2-4", rows)


if __name__ == "__main__":
    ARMAFIT, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
