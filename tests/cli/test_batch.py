#!/usr/bin/env python3
"""Runs the built armafit tool on long-format files (--by) and checks it against single runs.

    test_batch.py ARMAFIT DIRECT_FIT SIMULATE_ARMA [unittest arguments, e.g. a class name]

Each key of a batch must get exactly the fit that the tool gives the key's series alone
(itself checked against min_wrapper called directly by the other CLI tests), and with
--no-polish exactly what one min_wrapper call gives (DIRECT_FIT, a host calling it).
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARMAFIT = DIRECT_FIT = SIMULATE = None

# Keys with the separator, quotes and blanks in them, in this order of first appearance.
KEYS = ["north", "b,c", 'say "hi"', "x y", "7"]


def run(args, stdin=None):
    done = subprocess.run([ARMAFIT] + args, input=stdin, capture_output=True, text=True,
                          timeout=120)
    return done.returncode, done.stdout, done.stderr


def simulate(args):
    out = subprocess.run([sys.executable, SIMULATE] + args, capture_output=True, text=True,
                         check=True).stdout
    return [float(line) for line in out.splitlines() if line.strip() and not line.startswith("#")]


def csv_field(text):
    if any(ch in text for ch in ',"') or text != text.strip():
        return '"' + text.replace('"', '""') + '"'
    return text


def write_long(directory, name, series, with_time=True, order_seed=0):
    """series: list of (key, values). Rows of the keys interleaved in a fixed shuffled order
    that keeps each key's values in order; time counts each key's observations."""
    import random
    rng = random.Random(order_seed)
    pending = [(key, list(values)) for key, values in series]
    cursor = [0] * len(pending)
    # Every key's first row comes in the given order, so that is the order of appearance.
    lines = ["t,value,id" if with_time else "value,id"]
    def row(i):
        key, values = pending[i]
        t = cursor[i]
        cursor[i] += 1
        value = values[t] if isinstance(values[t], str) else repr(values[t])
        lines.append((f"{t}," if with_time else "") + f"{value},{csv_field(key)}")
    for i in range(len(pending)):
        if pending[i][1]:
            row(i)
    while True:
        left = [i for i in range(len(pending)) if cursor[i] < len(pending[i][1])]
        if not left:
            break
        row(rng.choice(left))
    path = os.path.join(directory, name)
    with open(path, "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return path


def write_plain(directory, name, values):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("".join(repr(v) + "\n" for v in values))
    return path


def write_ar1_keys(path, keys, n, phi, seed, number=repr):
    """A long-format file "id,value" of keys k0, k1, ... one after another, each n values of
    an AR(1) with coefficient phi from random.Random(seed), written by number."""
    import random
    rng = random.Random(seed)
    lines = ["id,value"]
    for k in range(keys):
        y = 0.0
        for _ in range(n):
            y = phi * y + rng.gauss(0.0, 1.0)
            lines.append(f"k{k},{number(y)}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def warnings_of(err):
    """The warnings of a single-series run, from its standard error, without their prefix."""
    prefix = "armafit: warning: "
    lines = err.splitlines()
    assert all(line.startswith(prefix) for line in lines), err
    return [line[len(prefix):] for line in lines]


def quoted_key(key):
    """A printable ASCII key as the tool's messages quote it."""
    return '"' + key.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        d = cls.tmp.name
        cls.series = [
            (KEYS[0], simulate(["--ar", "0.6", "--ma", "0.3", "--mean", "10", "--n", "160", "--seed", "1"])),
            (KEYS[1], simulate(["--ar", "-0.4", "--mean", "-3", "--n", "120", "--seed", "2"])),
            (KEYS[2], simulate(["--ma", "0.5", "--mean", "1e3", "--sigma", "20", "--n", "140", "--seed", "3"])),
            (KEYS[3], simulate(["--ar", "0.8", "--n", "90", "--seed", "4"])),
            (KEYS[4], simulate(["--ar", "0.2,0.3", "--ma", "0.4", "--mean", "5", "--n", "200", "--seed", "5"])),
        ]
        cls.long = write_long(d, "long.csv", cls.series)
        cls.plain = {key: write_plain(d, f"key{i}.txt", values)
                     for i, (key, values) in enumerate(cls.series)}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def batch(self, args, path=None, expect=0):
        status, out, err = run(["--by", "id", "--column", "value"] + args + [path or self.long])
        self.assertEqual(status, expect, err)
        return out, err


class AgreesWithSingle(Fixture):
    """Every key's fit is the fit of its series alone, bit for bit."""

    MODELS = {
        "arma11_mean": ["--ar", "1", "--ma", "1", "--mean"],
        "ar2": ["--ar", "2"],
        "ma1_mean_drift_forecast": ["--ma", "1", "--mean", "--drift", "--forecast", "4"],
        "ar1_quadratic_no_polish": ["--ar", "1", "--mean", "--quadratic", "--no-polish"],
        "start_no_scale": ["--ar", "1", "--mean", "--start", "0.2,4", "--no-scale"],
        "diff_forecast_levels": ["--ar", "1", "--diff", "1", "--forecast", "3", "--level", "50,99"],
        "select_bic_forecast": ["--select", "2,1", "--mean", "--forecast", "3"],
        "select_aic": ["--select", "1,2", "--criterion", "aic", "--mean"],
        "auto_forecast": ["--auto", "--forecast", "3"],
        "auto_bic_d1": ["--auto", "--max-diff", "1", "--max-order", "2,2,3", "--criterion", "bic"],
        "seasonal_diff_forecast": ["--ar", "1", "--period", "7", "--seasonal-diff", "1", "--forecast", "3"],
        "stl_forecast": ["--ma", "1", "--mean", "--period", "12", "--deseason", "stl", "--forecast", "3"],
        "mstl_forecast": ["--ar", "1", "--mean", "--period", "4,12", "--deseason", "mstl", "--forecast", "3"],
        "auto_season": ["--auto", "--period", "4", "--max-order", "1", "--forecast", "3"],
        "auto_several_seasons": ["--auto", "--period", "4,12", "--max-order", "1", "--forecast", "3"],
    }

    def test_each_model(self):
        for name, model in self.MODELS.items():
            with self.subTest(model=name):
                out, _ = self.batch(model + ["--format", "jsonl", "--jobs", "3"])
                lines = [json.loads(line) for line in out.splitlines()]
                self.assertEqual([line["key"] for line in lines], KEYS)
                for line in lines:
                    key = line.pop("key")
                    status, single_out, err = run(model + ["--json", self.plain[key]])
                    self.assertEqual(status, 0, err)
                    # The warnings that the series alone gets on standard error.
                    self.assertEqual(line.pop("warnings"), warnings_of(err), f"{name}, key {key!r}")
                    single = json.loads(single_out)
                    if isinstance(single, list):
                        # With a selection, the object of its best candidate.
                        single = single[0]
                        self.assertTrue(single["best"])
                    # Every member of the single fit's object, and nothing else.
                    self.assertEqual(line, single, f"{name}, key {key!r}")

    def test_one_call_is_one_min_wrapper_call(self):
        out, _ = self.batch(["--ar", "1", "--ma", "1", "--mean", "--no-polish", "--no-scale",
                             "--format", "jsonl"])
        for line, (key, values) in zip(map(json.loads, out.splitlines()), self.series):
            # The default start: zeros and the sample mean, summed in index order.
            total = 0.0
            for v in values:
                total += v
            start = ["0", "0", repr(total / len(values))]
            direct = subprocess.run([DIRECT_FIT, self.plain[key], "1", "1", "1", "0", "0"] + start,
                                    capture_output=True, text=True, check=True).stdout.split()
            got = list(line["parameters"].values()) + [line["sigma"], line["neg_log_likelihood"]]
            self.assertEqual(got, [float(v) for v in direct], key)

    def test_table_and_csv_rows_hold_the_same_numbers(self):
        args = ["--select", "1,1", "--mean", "--forecast", "2", "--jobs", "2"]
        jsonl = [json.loads(line) for line in self.batch(args + ["--format", "jsonl"])[0].splitlines()]
        with tempfile.NamedTemporaryFile("r", suffix=".csv") as forecasts:
            out, _ = self.batch(args + ["--format", "csv", "--forecast-file", forecasts.name])
            # By name: the finished file replaces the one that was there.
            with open(forecasts.name) as f:
                forecast_rows = list(csv.DictReader(f))
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual([r["key"] for r in rows], KEYS)
        for row, line in zip(rows, jsonl):
            self.assertEqual(row["model"], line["model"])
            self.assertEqual((int(row["p"]), int(row["q"])), (line["ar"], line["ma"]))
            for name in ["ar1", "ma1"]:
                if name in line["parameters"]:
                    self.assertEqual(float(row[name]), line["parameters"][name])
                else:
                    self.assertEqual(row[name], "")
            for name in ["sigma", "neg_log_likelihood", "aic", "bic"]:
                self.assertEqual(float(row[name]), line[name])
            self.assertEqual(row["error"], "")
            self.assertEqual(row["admissible"], "yes")
            self.assertEqual(float(row["ljung_box_p"]), line["ljung_box"]["p_value"])
        # Long format: key, h, value and the bounds, keys in order, h from 1.
        expected = []
        for line in jsonl:
            lo80, lo95 = (b["lower"] for b in line["intervals"])
            hi80, hi95 = (b["upper"] for b in line["intervals"])
            for h, v in enumerate(line["forecast"]):
                expected.append((line["key"], h + 1, v, lo80[h], hi80[h], lo95[h], hi95[h]))
        self.assertEqual([(r["key"], int(r["h"]), float(r["value"]), float(r["lo80"]),
                           float(r["hi80"]), float(r["lo95"]), float(r["hi95"]))
                          for r in forecast_rows], expected)
        # The table: one aligned row per key, then the forecasts in long format.
        table, _ = self.batch(args)
        blocks = table.split("\n\n")
        self.assertEqual(len(blocks), 2)
        self.assertEqual(blocks[0].splitlines()[0].split()[:5], ["key", "model", "p", "q", "n"])
        self.assertEqual(len(blocks[0].splitlines()), 1 + len(KEYS))
        self.assertEqual(blocks[1].splitlines()[0].split(),
                         ["key", "h", "value", "lo80", "hi80", "lo95", "hi95"])
        self.assertEqual(len(blocks[1].splitlines()), 1 + 2 * len(KEYS))


    def test_keys_with_gaps_by_the_exact_likelihood(self):
        # Under ml a missing value is a gap: its key is fitted as its series alone is (a
        # plain file with the same spellings), on any number of threads; under css the
        # key fails with the reader's message and the others keep their rows.
        d = self.tmp.name
        gapped = [(key, list(values)) for key, values in self.series]
        for (_, values), (at, text) in zip(gapped, [(7, "NA"), (50, ""), (3, "NaN"), (60, "null"), (0, "nan")]):
            values[at] = text
        gapped[1][1][51] = "NA"  # two gaps in a row
        path = write_long(d, "gapped.csv", gapped, order_seed=4)
        for model in (["--ar", "1", "--ma", "1", "--mean", "--forecast", "2"], ["--ar", "2", "--diff", "1"]):
            outputs = set()
            for jobs in ("1", "4"):
                with self.subTest(model=model, jobs=jobs):
                    out, err = self.batch(["--method", "ml"] + model + ["--format", "jsonl", "--jobs", jobs], path)
                    outputs.add(out)
                    lines = [json.loads(line) for line in out.splitlines()]
                    self.assertEqual([line["key"] for line in lines], KEYS)
                    for line, (key, values) in zip(lines, gapped):
                        self.assertNotIn("error", line, key)
                        self.assertEqual(line["missing"], sum(isinstance(v, str) for v in values), key)
                        alone = os.path.join(d, "alone.txt")
                        with open(alone, "w") as f:
                            # A plain file skips blank lines: the empty field is written NA.
                            f.write("".join((v or "NA") + "\n" if isinstance(v, str) else repr(v) + "\n"
                                            for v in values))
                        status, single, single_err = run(["--method", "ml"] + model + ["--json", alone])
                        self.assertEqual(status, 0, single_err)
                        line.pop("key")
                        self.assertEqual(line.pop("warnings"), warnings_of(single_err), key)
                        self.assertEqual(line, json.loads(single), key)
            self.assertEqual(len(outputs), 1, model)
        out, err = self.batch(["--ar", "1", "--format", "csv"], path, expect=3)
        errors = {row["key"]: row["error"] for row in csv.DictReader(io.StringIO(out))}
        self.assertEqual(list(errors), KEYS)
        for key, spelled in zip(KEYS, [' "NA"', "", ' "NaN"', ' "null"', ' "nan"']):
            self.assertRegex(errors[key], "^" + re.escape(path) + r":[0-9]+: missing value" + re.escape(spelled) + "$")


class SameBytes(Fixture):
    """The output does not depend on the number of threads or on their timing."""

    def test_jobs_1_and_8(self):
        for fmt in ["table", "csv", "jsonl"]:
            for model in (["--ar", "1", "--ma", "1", "--mean", "--forecast", "3"],
                          ["--select", "2,2", "--mean"], ["--auto", "--max-order", "3", "--forecast", "2"]):
                with self.subTest(format=fmt, model=model):
                    outputs = set()
                    for jobs in ["1", "3", "8", "8"]:
                        extra = []
                        if fmt == "csv" and "--forecast" in model:
                            extra = ["--forecast-file", os.devnull]
                        out, err = self.batch(model + extra + ["--format", fmt, "--jobs", jobs])
                        if "--auto" not in model:
                            self.assertEqual(err, "")
                        outputs.add((out, err))
                    self.assertEqual(len(outputs), 1)


    def test_mstl_on_1_and_4_threads(self):
        # Keys of 90 to 140 values hold fewer than three cycles of 50: that period is left out
        # of theirs, with a warning each, and kept in the keys of 160 and 200.
        model = ["--ar", "1", "--mean", "--period", "4,50", "--deseason", "mstl", "--forecast", "60"]
        for fmt in ["table", "jsonl"]:
            with self.subTest(format=fmt):
                outputs = set()
                for jobs in ["1", "4"]:
                    outputs.add(self.batch(model + ["--format", fmt, "--jobs", jobs]))
                self.assertEqual(len(outputs), 1)
        out, err = outputs.pop()
        lines = [json.loads(line) for line in out.splitlines()]
        self.assertEqual([(line["period"], line.get("periods")) for line in lines],
                         [(0, [4, 50]), (4, [4]), (4, [4]), (4, [4]), (0, [4, 50])])
        self.assertEqual(sum("period 50 left out of the MSTL adjustment" in w
                             for line in lines for w in line["warnings"]), 3)

    def test_one_series_selection_on_1_and_8_threads(self):
        # The candidates of one --select spread over the threads; the output stays the same.
        for fmt in ([], ["--json"]):
            for model in (["--select", "2,2", "--mean"], ["--auto"]):
                outputs = set()
                for jobs in ["1", "3", "8"]:
                    status, out, err = run(model + ["--forecast", "2", "--jobs", jobs]
                                           + fmt + [self.plain[KEYS[4]]])
                    self.assertEqual(status, 0, err)
                    outputs.add((out, err))
                self.assertEqual(len(outputs), 1)


class Failures(Fixture):
    """A key that cannot be fitted gets its row and one line; the others are untouched."""

    def test_failing_keys_among_good_ones(self):
        d = self.tmp.name
        bad = [("too short", [1.0, 2.0, 3.0]), ("has inf", [1.0, 2.0, "inf", 4.0, 5.0, 6.0, 7.0])]
        mixed = self.series[:2] + bad[:1] + self.series[2:] + bad[1:]
        path = write_long(d, "mixed.csv", mixed, order_seed=9)
        model = ["--ar", "1", "--ma", "1", "--mean"]
        for fmt in ["csv", "jsonl"]:
            with self.subTest(format=fmt):
                out, err = self.batch(model + ["--format", fmt], path, expect=3)
                good, _ = self.batch(model + ["--format", fmt])
                if fmt == "csv":
                    rows = list(csv.DictReader(io.StringIO(out)))
                    self.assertEqual([r["key"] for r in rows], [k for k, _ in mixed])
                    errors = {r["key"]: r["error"] for r in rows if r["error"]}
                    kept = [line for line in out.splitlines()
                            if not line.startswith(("too short", "has inf"))]
                    self.assertEqual(kept, good.splitlines())
                    by_key = {r["key"]: r for r in rows}
                    self.assertEqual(by_key["too short"]["n"], "3")
                    self.assertEqual(by_key["too short"]["sigma"], "")
                else:
                    lines = [json.loads(line) for line in out.splitlines()]
                    errors = {l["key"]: l["error"] for l in lines if "error" in l}
                    self.assertEqual([l for l in lines if "error" not in l],
                                     [json.loads(l) for l in good.splitlines()])
                self.assertEqual(sorted(errors), ["has inf", "too short"])
                self.assertIn("too short for ARMA(1,1) with mean", errors["too short"])
                self.assertIn("mixed.csv:", errors["has inf"])
                self.assertIn('"inf"', errors["has inf"])
                # One line each on standard error, naming the key, in input order.
                self.assertEqual(err.splitlines(),
                                 [f'armafit: key "too short": {errors["too short"]}',
                                  f'armafit: key "has inf": {errors["has inf"]}'])

    def test_a_key_whose_difference_overflows(self):
        # Its error row and one line on standard error; the other keys as without it.
        d = self.tmp.name
        bad = ("too far apart", [1.7e308 * (-1) ** t for t in range(30)])
        path = write_long(d, "apart.csv", self.series[:2] + [bad] + self.series[2:], order_seed=4)
        model = ["--ar", "1", "--diff", "1", "--format", "csv"]
        out, err = self.batch(model, path, expect=3)
        good, _ = self.batch(model)
        rows = list(csv.DictReader(io.StringIO(out)))
        error = ("observation 2: its difference at lag 1 overflows (is not a finite number), "
                 "so the series cannot be differenced")
        self.assertEqual({r["key"]: r["error"] for r in rows if r["error"]}, {bad[0]: error})
        self.assertEqual([line for line in out.splitlines() if not line.startswith(bad[0])],
                         good.splitlines())
        self.assertEqual(err, f'armafit: key "{bad[0]}": {error}\n')

    def test_file_faults_stop_the_whole_run_before_any_output(self):
        d = self.tmp.name
        backwards = os.path.join(d, "backwards.csv")
        with open(backwards, "w") as f:
            f.write("t,value,id\n0,1.5,a\n0,2.5,b\n1,3.5,a\n1,4.5,b\n1,5.5,a\n")
        cases = [
            (["--by", "id", "--column", "value", "--time", "t", backwards], "backwards.csv:6"),
            (["--by", "id", "--column", "price", self.long], "price"),
            (["--by", "shop", "--column", "value", self.long], "shop"),
        ]
        for args, needle in cases:
            with self.subTest(args=args):
                status, out, err = run(["--ar", "1"] + args)
                self.assertEqual(status, 2)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(needle, err)

    def test_option_faults(self):
        cases = [
            ["--time", "t", "--column", "value", self.long],
            ["--format", "csv", self.long],
            ["--by", "id", self.long],
            ["--by", "id", "--column", "value", "--jobs", "0", self.long],
            ["--by", "id", "--column", "value", "--format", "xml", self.long],
            ["--by", "id", "--column", "value", "--format", "csv", "--forecast", "2", self.long],
            ["--by", "id", "--column", "value", "--forecast-file", "f.csv", self.long],
            ["--by", "id", "--column", "value", "--residuals", "r.csv", self.long],
        ]
        for args in cases:
            with self.subTest(args=args):
                status, out, err = run(args)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)


class HostileFiles(unittest.TestCase):
    """Files that once lost or changed data without a word: each gives its exit status, its
    lines on standard error and its rows (key, n, error), worked out by hand from the file."""

    @staticmethod
    def values(count, seed):
        # Distinct, exact in decimal, and not constant, so that ARMA(0,0) fits each key.
        return [f"{(seed * 37 + 11 * i) % 101}.25" for i in range(count)]

    def interleaved(self, keys, header="k,t,v", count=40):
        """Rows "KEY,t,VALUE" of the keys (as written, quotes and all) in turn."""
        lines = [header] if header else []
        columns = [self.values(count, j) for j in range(len(keys))]
        for i in range(count):
            for j, key in enumerate(keys):
                lines.append(f"{key},{i},{columns[j][i]}")
        return "\n".join(lines) + "\n"

    def check(self, text, args, status, err_lines, rows):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "f.csv")
            with open(path, "wb") as f:
                f.write(text.encode("utf-8", "surrogateescape"))
            for jobs in ["1", "4"]:
                done = subprocess.run([ARMAFIT, "--format", "csv", "--jobs", jobs] + args + ["f.csv"],
                                      capture_output=True, timeout=120, cwd=d)
                out = done.stdout.decode("utf-8", "surrogateescape")
                err = done.stderr.decode("utf-8", "surrogateescape")
                self.assertEqual(done.returncode, status, err)
                self.assertEqual(err.splitlines(), err_lines)
                got = [(r["key"], int(r["n"]), r["error"])
                       for r in csv.DictReader(io.StringIO(out))]
                self.assertEqual(got, rows)

    def test_keys_are_what_the_file_says(self):
        # Item: "a", "a ", " a" and "a<TAB>" were one key of 160 rows.
        keys = ['a', '"a "', '" a"', '"a\t"']
        text = self.interleaved(keys)
        rows = [("a", 40, ""), ("a ", 40, ""), (" a", 40, ""), ("a\t", 40, "")]
        warning = ('armafit: warning: keys "a" and "a " differ only by blanks or case, and are '
                   'fitted as different keys (3 keys are spelled so like one before them)')
        for args in [["--by", "k", "--column", "v"], ["--by", "k", "--column", "v", "--time", "t"]]:
            with self.subTest(args=args):
                self.check(text, args, 0, [warning], rows)
        # Unquoted blanks around a key go, the same way on every row.
        self.check("k,v\n a ,1\na,2\n\ta\t,3\n", ["--by", "k", "--column", "v"], 0, [],
                   [("a", 3, "")])

    def test_a_row_of_other_fields_stops_the_run(self):
        # Item: a decimal comma and an unquoted comma in a key shifted the fields.
        good = self.interleaved(["a", "b"], count=5)
        more = " (a field that holds the separator must be quoted)"
        cases = [
            (good + "a,5,99,20\n", "f.csv:12: 4 fields where the header has 3" + more),
            (good + "Saint-Denis, north,0,99.20\n", "f.csv:12: 4 fields where the header has 3" + more),
            (good + "a,5\n", "f.csv:12: 2 fields where the header has 3"),
            ("1,x\n2,y\n3,x,4\n", "f.csv:3: 3 fields where the first row has 2" + more),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                args = ["--by", "2" if text.startswith("1,") else "k",
                        "--column", "1" if text.startswith("1,") else "v"]
                self.check(text, args, 2, ["armafit: " + message], [])

    def test_a_file_without_a_header_keeps_its_first_row(self):
        # Item: --by 1 --column 3 took the first row for a header.
        text = self.interleaved(["a", "b", "c"], header="")
        self.check(text, ["--by", "1", "--column", "3"], 0, [],
                   [("a", 40, ""), ("b", 40, ""), ("c", 40, "")])
        # A first row whose value is not a number is a header, as for a single series.
        self.check("key,t,value\n" + text, ["--by", "1", "--column", "3"], 0, [],
                   [("a", 40, ""), ("b", 40, ""), ("c", 40, "")])

    def test_missing_values_fail_their_key_only(self):
        # Item: NA and null stopped the batch; now every spelling fails its key (exit 3).
        spellings = [("empty", ""), ("r", "NA"), ("db", "null"), ("sql", "NULL"), ("nan", "NaN"),
                     ("quoted", '"NA"')]
        lines = ["k,v"]
        for i in range(6):
            lines.append(f"good,{i}.5")
            for key, missing in spellings:
                lines.append(f"{key},{missing if i == 3 else str(i) + '.75'}")
        text = "\n".join(lines) + "\n"
        rows = [("good", 6, "")]
        for j, (key, missing) in enumerate(spellings):
            line = 1 + 3 * 7 + 1 + j + 1  # the header, three rounds of 7 lines, good's row, in turn
            shown = "" if missing == "" else ' "NA"' if missing == '"NA"' else f' "{missing}"'
            rows.append((key, 6, f"f.csv:{line}: missing value{shown}"))
        err = [f'armafit: key "{key}": {error}' for key, _, error in rows[1:]]
        self.check(text, ["--by", "k", "--column", "v"], 3, err, rows)

    def test_line_ends_in_quotes(self):
        # Item: a key holding a line end was refused.
        text = ('k,v\n"two\nlines",1\n"#7",2\n\n"two\nlines",3\n#7,4\n"two\r\nlines",5\n'
                '"two\r\nlines",6\n')
        self.check(text, ["--by", "k", "--column", "v"], 0, [],
                   [("two\nlines", 2, ""), ("#7", 2, ""), ("two\r\nlines", 2, "")])

    def test_hash_lines_are_rows(self):
        # Keys as pandas' to_csv writes them, unquoted: every row that starts with '#' was
        # skipped as a comment, so only Depot was fitted, with exit 0.
        keys = ["#1 Main St", "#2 Harbour", "Depot"]
        text = self.interleaved(keys)
        rows = [(key, 40, "") for key in keys]
        for args in [["--by", "k", "--column", "v"], ["--by", "1", "--column", "3", "--time", "2"]]:
            with self.subTest(args=args):
                self.check(text, args, 0, [], rows)
        # Each key's fit is that of its rows alone, read with --column from a table whose
        # every row starts with '#'.
        with tempfile.TemporaryDirectory() as d:
            whole = os.path.join(d, "whole.csv")
            with open(whole, "w") as f:
                f.write(text)
            done = subprocess.run([ARMAFIT, "--by", "k", "--column", "v", "--mean", "--format",
                                   "jsonl", whole], capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            fits = [json.loads(line) for line in done.stdout.splitlines()]
            self.assertEqual([fit.pop("key") for fit in fits], keys)
            for key, fit in zip(keys, fits):
                self.assertEqual(fit.pop("warnings"), [], key)
                alone = os.path.join(d, "alone.csv")
                with open(alone, "w") as f:
                    f.write("".join(line + "\n" for line in text.splitlines()
                                    if line.startswith(key + ",")))
                single = subprocess.run([ARMAFIT, "--column", "3", "--mean", "--json", alone],
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual(single.returncode, 0, single.stderr)
                self.assertEqual(fit, json.loads(single.stdout), key)
        # A comment line is a row of one field, a fault of the file, not a row dropped.
        more = " (a field that holds the separator must be quoted)"
        cases = [
            ("k,t,v\n# made by hand\n" + text.split("\n", 1)[1],
             ["--by", "k", "--column", "v"], "f.csv:2: 1 field where the header has 3"),
            (text + "# a,b,c,d\n", ["--by", "k", "--column", "v"],
             "f.csv:122: 4 fields where the header has 3" + more),
            (text + "#note,0,x\n", ["--by", "k", "--column", "v"],
             'f.csv:122: not a number: "x"'),
            ("# made by hand\n" + text, ["--by", "k", "--column", "v"],
             'f.csv:1: no column "k" in the header'),
        ]
        for bad, args, message in cases:
            with self.subTest(message=message):
                self.check(bad, args, 2, ["armafit: " + message], [])


class Keys(unittest.TestCase):
    """Any bytes in a key: CSV keeps them, JSON escapes them, the table shows them safely."""

    def test_odd_keys(self):
        # Not UTF-8: a stray byte, a sequence cut short, and two that JSON prints alike.
        keys = [b"caf\xc3\xa9", b"tab\there", b"bad \xff byte", b'"quoted, twice"', b"\xe2\x82",
                b"ab\xff", b"ab\xfe"]
        rows = [b"key,value"]
        values = [0.5, -1.25, 2.0, 0.75, 1.5, -0.5, 3.0, 1.0]
        for v in values:
            for key in keys:
                field = b'"' + key.replace(b'"', b'""') + b'"'
                rows.append(field + b"," + repr(v).encode())
        with tempfile.NamedTemporaryFile("wb", suffix=".csv", delete=False) as f:
            f.write(b"\n".join(rows) + b"\n")
            path = f.name
        try:
            base = [ARMAFIT, "--by", "key", "--column", "value", "--mean"]
            csv_out = subprocess.run(base + ["--format", "csv", path], capture_output=True, check=True).stdout
            parsed = list(csv.reader(io.StringIO(csv_out.decode("utf-8", "surrogateescape"))))
            self.assertEqual([r[0].encode("utf-8", "surrogateescape") for r in parsed[1:]], keys)
            jsonl = subprocess.run(base + ["--format", "jsonl", path], capture_output=True, check=True).stdout
            lines = [json.loads(line) for line in jsonl.decode("utf-8").splitlines()]
            self.assertEqual([line["key"] for line in lines],
                             ["caf\u00e9", "tab\there", "bad \ufffd byte", '"quoted, twice"', "\ufffd\ufffd",
                              "ab\ufffd", "ab\ufffd"])
            # The exact bytes beside the key that is not UTF-8, and only there.
            import base64
            self.assertEqual([base64.b64decode(line["key_bytes"], validate=True) if "key_bytes" in line
                              else line["key"].encode() for line in lines], keys)
            self.assertEqual([list(line)[1] == "key_bytes" for line in lines],
                             [False, False, True, False, True, True, True])
            table = subprocess.run(base + [path], capture_output=True, check=True).stdout
            self.assertIn(b"tab\\there", table)
            self.assertNotIn(b"\t", table)
            self.assertIn(b"bad \\xff byte", table)
        finally:
            os.unlink(path)


class Warnings(unittest.TestCase):
    """A batch's warnings go in the rows, and standard error sums them up once per kind."""

    # The kinds in the order the summary lists them: how a key's warning alone reads, and
    # what the summary line says of them all.
    KINDS = [
        ("so no search ran", "no search ran, the start is not a number or outside [-1e102, 1e102]"),
        ("is too short for", "too short for the model, fitted anyway"),
        ("is not stationary:", "not stationary, an AR root of modulus below 1.01"),
        ("is not invertible:", "not invertible, an MA root of modulus below 1.01"),
        ("no standard errors:", "no standard errors"),
        ("no candidate is admissible", "no candidate of the selection is admissible"),
        ("could not be estimated", "a candidate of the selection could not be estimated"),
        (" not finite (", "values printed that are not finite"),
    ]
    MODEL = ["--ar", "1", "--ma", "1", "--mean", "--no-scale"]

    @classmethod
    def setUpClass(cls):
        import runpy
        # The simulator's own function, called in-process: 150 subprocesses would cost seconds.
        simulate_series = runpy.run_path(SIMULATE)["simulate"]
        cls.tmp = tempfile.TemporaryDirectory()
        d = cls.tmp.name
        # Short white noise fitted as ARMA(1,1): a third of the fits come out not invertible,
        # some not stationary. The first key is beyond the range of a start (no search, no
        # standard errors, values that are not finite); "short" cannot be fitted.
        big = [(-1.0) ** i * 1e200 * (1 + i % 3) for i in range(20)]
        cls.series = [('w "big", x', big), ("short", [1.0, 2.0])]
        cls.series += [(f"k{i:03d}", simulate_series([], [], 0.0, 1.0, 25, 100 + i))
                       for i in range(150)]
        cls.keys = [key for key, _ in cls.series]
        cls.long = write_long(d, "warned.csv", cls.series, with_time=False, order_seed=3)
        # Each key alone: its warnings under the table and under --json (the latter says
        # that what is not finite is printed as null). A batch refuses the short key, as the
        # tool refuses it alone.
        cls.alone = {"short": None}
        for i, (key, values) in enumerate(cls.series):
            if key == "short":
                continue
            path = write_plain(d, f"alone{i}.txt", values)
            status, _, table_err = run(cls.MODEL + [path])
            assert status == 0, table_err
            _, _, json_err = run(cls.MODEL + ["--json", path])
            cls.alone[key] = (warnings_of(table_err), warnings_of(json_err))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def batch(self, args):
        status, out, err = run(["--by", "id", "--column", "value"] + self.MODEL + args + [self.long])
        self.assertEqual(status, 3, err)
        return out, err

    def expected_summary(self):
        lines = []
        for needle, what in self.KINDS:
            keys = [key for key in self.keys
                    if self.alone[key] and any(needle in w for w in self.alone[key][0])]
            if not keys:
                continue
            shown = ", ".join(quoted_key(k) for k in keys[:3])
            lines.append(f"armafit: warning: {len(keys)} key{'s' if len(keys) > 1 else ''}: {what} "
                         f"({'first ' if len(keys) > 3 else ''}{shown})")
        return lines

    def test_the_fixture_warns_of_several_kinds(self):
        # Else the tests below would pass on a batch that hardly warns.
        counts = [line.split()[2] for line in self.expected_summary()]
        self.assertGreaterEqual(len(counts), 4, counts)
        self.assertTrue(any(int(c) > 3 for c in counts), counts)

    def test_rows_carry_what_each_key_alone_reports(self):
        out, _ = self.batch(["--format", "csv", "--jobs", "3"])
        rows = list(csv.reader(io.StringIO(out)))
        self.assertEqual(rows[0][-2:], ["error", "warnings"])
        self.assertEqual([r[0] for r in rows[1:]], self.keys)
        for row in rows[1:]:
            alone = self.alone[row[0]]
            self.assertEqual(row[-1], "; ".join(alone[0]) if alone else "", row[0])
            self.assertEqual(row[-2] == "", alone is not None, row[0])
        out, _ = self.batch(["--format", "jsonl", "--jobs", "3"])
        lines = [json.loads(line) for line in out.splitlines()]
        self.assertEqual([line["key"] for line in lines], self.keys)
        for line in lines:
            alone = self.alone[line["key"]]
            self.assertEqual(line["warnings"], alone[1] if alone else [], line["key"])
            self.assertEqual(list(line)[-1], "warnings")

    # ARMA(1,1) with mean: ar1, ma1, mean and sigma.
    SHORT = ('armafit: key "short": n = 2 is too short for ARMA(1,1) with mean (4 parameters '
             'with sigma need n > 4)')

    def test_one_line_per_kind_after_the_errors(self):
        failed = [self.SHORT]
        expected = failed + self.expected_summary()
        for fmt in ["table", "csv", "jsonl"]:
            with self.subTest(format=fmt):
                out, err = self.batch(["--format", fmt])
                self.assertEqual(err.splitlines(), expected)
                if fmt == "table":
                    # The table is as it was: no column of warnings.
                    self.assertEqual(out.splitlines()[0].split()[-1], "error")

    def test_verbose_gives_each_key_its_lines(self):
        for fmt, which in [("csv", 0), ("jsonl", 1), ("table", 0)]:
            with self.subTest(format=fmt):
                quiet, _ = self.batch(["--format", fmt])
                out, err = self.batch(["--format", fmt, "--verbose", "--jobs", "4"])
                self.assertEqual(out, quiet)
                expected = []
                for key in self.keys:
                    if self.alone[key] is None:
                        expected.append(self.SHORT)
                    else:
                        expected += [f"armafit: warning: key {quoted_key(key)}: {w}"
                                     for w in self.alone[key][which]]
                self.assertEqual(err.splitlines(), expected)

    def test_same_bytes_on_any_jobs(self):
        for fmt in ["table", "csv", "jsonl"]:
            for verbose in ([], ["--verbose"]):
                with self.subTest(format=fmt, verbose=verbose):
                    outputs = {self.batch(["--format", fmt, "--jobs", jobs] + verbose)
                               for jobs in ["1", "8", "8"]}
                    self.assertEqual(len(outputs), 1)


class Outputs(Fixture):
    """A run never writes over what it reads, writes its files whole or not at all, and a
    write that fails is exit status 2."""

    MODEL = ["--ar", "1", "--mean", "--forecast", "2", "--format", "csv"]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tool = os.path.abspath(ARMAFIT)

    def test_an_output_that_is_the_input_is_refused_before_reading(self):
        with tempfile.TemporaryDirectory() as d:
            data = os.path.join(d, "victim.csv")
            with open(self.long) as f:
                text = f.read()
            with open(data, "w") as f:
                f.write(text)
            os.symlink("victim.csv", os.path.join(d, "link.csv"))
            os.link(data, os.path.join(d, "hard.csv"))
            for name in ["victim.csv", "./victim.csv", "link.csv", "hard.csv", os.path.join(d, "victim.csv")]:
                with self.subTest(name=name):
                    done = subprocess.run([self.tool, "--by", "id", "--column", "value"] + self.MODEL +
                                          ["--forecast-file", name, "victim.csv"], cwd=d,
                                          capture_output=True, text=True, timeout=120)
                    self.assertEqual((done.returncode, done.stdout), (2, ""))
                    self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                    self.assertIn("refusing to write over it", done.stderr)
                    with open(data) as f:
                        self.assertEqual(f.read(), text)
            # Standard input is the input too; and standard output appended to the data.
            with open(data) as stdin:
                done = subprocess.run([self.tool, "--by", "id", "--column", "value"] + self.MODEL +
                                      ["--forecast-file", "link.csv", "-"], cwd=d, stdin=stdin,
                                      capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertIn("is standard input", done.stderr)
            with open(data, "a") as out:
                done = subprocess.run([self.tool, "--by", "id", "--column", "value", "--mean", data],
                                      stdout=out, stderr=subprocess.PIPE, text=True, timeout=120)
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertIn("standard output is the input", done.stderr)
            with open(data) as f:
                self.assertEqual(f.read(), text)
            self.assertEqual(sorted(os.listdir(d)), ["hard.csv", "link.csv", "victim.csv"])

    def test_two_outputs_that_are_one_file_are_refused_before_reading(self):
        # The summary was written over the forecasts, exit 0.
        backtest = ["--by", "id", "--column", "value", "--ar", "1", "--mean", "--backtest", "2",
                    "--format", "csv"]
        with tempfile.TemporaryDirectory() as d:
            old = os.path.join(d, "old.csv")
            with open(old, "w") as f:
                f.write("kept\n")
            os.symlink("old.csv", os.path.join(d, "link.csv"))
            os.link(old, os.path.join(d, "hard.csv"))
            os.mkdir(os.path.join(d, "sub"))
            os.symlink("sub", os.path.join(d, "via"))
            os.symlink("nowhere.csv", os.path.join(d, "dangling.csv"))
            before = sorted(os.listdir(d))
            refused = [  # --forecast-file, --accuracy-file: one file, existing or not yet
                ("old.csv", "old.csv"), ("old.csv", "./old.csv"), ("link.csv", "old.csv"),
                ("old.csv", "hard.csv"), (old, "sub/../old.csv"), ("new.csv", "new.csv"),
                ("new.csv", os.path.join(d, "new.csv")), ("sub//new.csv", "./sub/./new.csv"),
                ("via/new.csv", "sub/new.csv"), ("sub/../new.csv", "via/../new.csv"),
                ("nowhere.csv", "nowhere.csv")]
            for forecasts, accuracy in refused:
                with self.subTest(forecasts=forecasts, accuracy=accuracy):
                    done = subprocess.run([self.tool] + backtest + ["--forecast-file", forecasts,
                                           "--accuracy-file", accuracy, self.long], cwd=d,
                                          capture_output=True, text=True, timeout=120)
                    self.assertEqual((done.returncode, done.stdout), (2, ""))
                    self.assertEqual(done.stderr, f'armafit: --accuracy-file "{accuracy}" is the file '
                                     f'of --forecast-file "{forecasts}"; one would replace the '
                                     'other: name two files\n')
                    with open(old) as f:
                        self.assertEqual(f.read(), "kept\n")
                    self.assertEqual(sorted(os.listdir(d)), before)
                    self.assertEqual(os.listdir(os.path.join(d, "sub")), [])
        # Two files, though a name may look alike: each holds its own output. A dangling link
        # is replaced, not followed; a device may take both.
        taken = [("a.csv", "b.csv"), ("nowhere.csv", "dangling.csv"), ("sub/x.csv", "x.csv"),
                 ("sub/../a.csv", "sub/a.csv")]
        for forecasts, accuracy in taken:
            with self.subTest(forecasts=forecasts, accuracy=accuracy), tempfile.TemporaryDirectory() as d:
                os.mkdir(os.path.join(d, "sub"))
                os.symlink("nowhere.csv", os.path.join(d, "dangling.csv"))
                done = subprocess.run([self.tool] + backtest + ["--forecast-file", forecasts,
                                       "--accuracy-file", accuracy, self.long], cwd=d,
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(os.path.join(d, forecasts)) as f:
                    self.assertTrue(f.readline().startswith("key,"))
                self.assertFalse(os.path.islink(os.path.join(d, accuracy)))
                with open(os.path.join(d, accuracy)) as f:
                    self.assertTrue(f.readline().startswith("measure,"))
        done = subprocess.run([self.tool] + backtest + ["--forecast-file", os.devnull,
                               "--accuracy-file", os.devnull, self.long],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_files_are_replaced_whole(self):
        with tempfile.TemporaryDirectory() as d:
            forecasts = os.path.join(d, "forecasts.csv")
            with open(forecasts, "w") as f:
                f.write("old\n")
            os.chmod(forecasts, 0o640)
            # Standard output fails after the forecast file was opened: the old file stays.
            with open("/dev/full", "w") as full:
                done = subprocess.run([self.tool, "--by", "id", "--column", "value"] + self.MODEL +
                                      ["--forecast-file", forecasts, self.long], stdout=full,
                                      stderr=subprocess.PIPE, text=True, timeout=120)
            self.assertEqual(done.returncode, 2)
            self.assertEqual(done.stderr, "armafit: standard output: No space left on device\n")
            with open(forecasts) as f:
                self.assertEqual(f.read(), "old\n")
            self.assertEqual(os.listdir(d), ["forecasts.csv"])
            # Done, through a symbolic link: the file it names is replaced, its mode kept.
            os.symlink("forecasts.csv", os.path.join(d, "link.csv"))
            out, _ = self.batch(self.MODEL + ["--forecast-file", os.path.join(d, "link.csv")])
            self.assertEqual(len(out.splitlines()), 1 + len(KEYS))
            self.assertTrue(os.path.islink(os.path.join(d, "link.csv")))
            with open(forecasts) as f:
                self.assertEqual(len(list(csv.reader(f))), 1 + 2 * len(KEYS))
            self.assertEqual(os.stat(forecasts).st_mode & 0o777, 0o640)
            self.assertEqual(sorted(os.listdir(d)), ["forecasts.csv", "link.csv"])

    def test_write_errors_are_status_2(self):
        cases = [
            ("stdout csv", ["--ar", "1", "--format", "csv"], True),
            ("stdout jsonl", ["--ar", "1", "--format", "jsonl"], True),
            ("stdout table", ["--ar", "1"], True),
            ("forecast file", self.MODEL + ["--forecast-file", "/dev/full"], False),
        ]
        for name, args, to_full in cases:
            with self.subTest(name):
                with open("/dev/full" if to_full else os.devnull, "w") as out:
                    done = subprocess.run([self.tool, "--by", "id", "--column", "value"] + args + [self.long],
                                          stdout=out, stderr=subprocess.PIPE, text=True, timeout=120)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn("No space left on device", done.stderr)


class Interrupt(unittest.TestCase):
    """SIGINT and SIGTERM stop a batch between keys: every output whole and covering the same
    keys, no temporary file left, one line saying how far it got."""

    KEYS = 2000

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.tmp.name, "many.csv")
        write_ar1_keys(cls.path, cls.KEYS, 100, 0.6, 8, lambda y: f"{y:.6g}")
        # About 4 s on two threads of the development machine: the signal comes long before.
        cls.args = ["--by", "id", "--column", "value", "--select", "2,2", "--mean", "--forecast", "2",
                    "--jobs", "2", cls.path]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def interrupt(self, d, sig, fmt, stderr=subprocess.PIPE):
        """Runs the batch with its forecasts to d, sends sig once some keys are in the
        forecast file's temporary, and gives the status, standard output and error."""
        import signal
        import time
        out_path = os.path.join(d, "out")
        with open(out_path, "wb") as out:
            proc = subprocess.Popen([ARMAFIT] + self.args + ["--format", fmt, "--forecast-file",
                                    os.path.join(d, "forecasts.csv")], stdout=out, stderr=stderr)
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                temporaries = [n for n in os.listdir(d) if n.startswith(".forecasts.csv.armafit-")]
                if temporaries and os.path.getsize(os.path.join(d, temporaries[0])) > 2000:
                    break
                time.sleep(0.01)
            proc.send_signal(sig)
            _, err = proc.communicate(timeout=120)
        with open(out_path, "rb") as f:
            text = f.read().decode()
        os.unlink(out_path)
        return proc.returncode, text, err.decode() if err else ""

    def test_outputs_are_whole_and_agree(self):
        import re
        import signal
        for sig, fmt in [(signal.SIGINT, "csv"), (signal.SIGTERM, "jsonl"), (signal.SIGINT, "table"),
                         (signal.SIGTERM, "csv")]:
            with self.subTest(signal=sig.name, format=fmt), tempfile.TemporaryDirectory() as d:
                with open(os.path.join(d, "forecasts.csv"), "w") as f:
                    f.write("old\n")
                status, out, err = self.interrupt(d, sig, fmt)
                self.assertEqual(status, 128 + sig)
                match = re.fullmatch(r"armafit: interrupted by %s after (\d+) of %d keys: their rows "
                                     r"and forecasts are written, no others\n" % (sig.name, self.KEYS), err)
                self.assertTrue(match, err)
                done = int(match.group(1))
                self.assertTrue(0 < done < self.KEYS, done)
                keys = [f"k{k}" for k in range(done)]
                self.assertTrue(out.endswith("\n"))
                if fmt == "csv":
                    rows = list(csv.reader(io.StringIO(out)))
                    self.assertEqual({len(r) for r in rows}, {len(rows[0])})
                    self.assertEqual([r[0] for r in rows[1:]], keys)
                elif fmt == "jsonl":
                    self.assertEqual([json.loads(line)["key"] for line in out.splitlines()], keys)
                else:
                    lines = out.splitlines()
                    self.assertEqual([line.split()[0] for line in lines], ["key"] + keys)
                    self.assertEqual(len({len(line.split()) for line in lines[1:]}), 1)
                with open(os.path.join(d, "forecasts.csv")) as f:
                    forecasts = list(csv.reader(f))
                self.assertEqual(forecasts[0], ["key", "h", "value", "lo80", "hi80", "lo95", "hi95"])
                self.assertEqual([(r[0], r[1]) for r in forecasts[1:]],
                                 [(k, h) for k in keys for h in ("1", "2")])
                self.assertEqual({len(r) for r in forecasts}, {7})
                self.assertEqual(os.listdir(d), ["forecasts.csv"])

    def test_a_second_signal_ends_a_stuck_run_without_its_temporary(self):
        import array
        import fcntl
        import signal
        import termios
        import time
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "forecasts.csv"), "w") as f:
                f.write("old\n")
            # Standard output is a pipe that nobody reads: once it is full the run is stuck.
            proc = subprocess.Popen([ARMAFIT] + self.args + ["--format", "csv", "--forecast-file",
                                    os.path.join(d, "forecasts.csv")], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
            try:
                # Stuck once the pipe is full (a few pages short of its capacity, as writes
                # leave pages part full): the main thread waits in a pipe write, as the
                # kernel says, or where it does not say, nothing more comes for a second.
                waiting, counts = array.array("i", [0]), []
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    time.sleep(0.01)
                    fcntl.ioctl(proc.stdout.fileno(), termios.FIONREAD, waiting)
                    counts.append(waiting[0])
                    try:
                        with open(f"/proc/{proc.pid}/wchan") as f:
                            if "pipe_write" in f.read():
                                break
                    except OSError:
                        pass
                    if len(counts) > 100 and counts[-1] and len(set(counts[-100:])) == 1:
                        break
                proc.send_signal(signal.SIGINT)
                time.sleep(0.3)
                self.assertIsNone(proc.poll(), "the run was not stuck")
                proc.send_signal(signal.SIGINT)
                self.assertEqual(proc.wait(timeout=20), -signal.SIGINT)
            finally:
                proc.kill()
                proc.stdout.close()
            self.assertEqual(os.listdir(d), ["forecasts.csv"])
            with open(os.path.join(d, "forecasts.csv")) as f:
                self.assertEqual(f.read(), "old\n")

    def test_the_progress_line_is_wiped_first(self):
        import pty
        import signal
        import time
        leader, follower = pty.openpty()
        with tempfile.TemporaryDirectory() as d:
            proc = subprocess.Popen([ARMAFIT] + self.args + ["--format", "jsonl", "--forecast-file",
                                    os.path.join(d, "f.csv")], stdout=subprocess.DEVNULL, stderr=follower)
            os.close(follower)
            shown = b""
            deadline = time.monotonic() + 60
            while b" keys" not in shown and time.monotonic() < deadline:
                shown += os.read(leader, 65536)
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.wait(timeout=120), 130)
            while True:
                try:
                    chunk = os.read(leader, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            os.close(leader)
        # The line drawn, then blanks over it, then the message at the start of a clean line.
        self.assertRegex(shown.decode(), r"\rarmafit: \d+ / 2000 keys[^\r\n]*\r +\rarmafit: interrupted by "
                                         r"SIGINT after \d+ of 2000 keys[^\r\n]*\r?\n$")


class Progress(unittest.TestCase):
    """A progress line on standard error only when it is a terminal and the work is long."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.tmp.name, "many.csv")
        write_ar1_keys(cls.path, 90, 500, 0.7, 5)
        # About 1.6 s of fits on one thread of the development machine (each of the nine
        # candidates from three starts).
        cls.args = ["--by", "id", "--column", "value", "--select", "2,2", "--mean", "--jobs", "1",
                    "--format", "csv", cls.path]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_on_a_terminal_only(self):
        import pty
        import time
        leader, follower = pty.openpty()
        started = time.monotonic()
        done = subprocess.run([ARMAFIT] + self.args, stdout=subprocess.PIPE, stderr=follower,
                              timeout=300)
        seconds = time.monotonic() - started
        os.close(follower)
        shown = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(leader)
        self.assertEqual(done.returncode, 0)
        # Redirected, standard error stays silent and the results are the same.
        status, out, err = run(self.args)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "")
        self.assertEqual(len(out.splitlines()), 91)
        self.assertEqual(done.stdout.decode(), out)
        if seconds < 1.2:
            self.skipTest(f"the run took {seconds:.2f} s, too short for a progress line")
        text = shown.decode()
        self.assertRegex(text, r"\rarmafit: \d+ / 90 keys, \d+ fits/s, \d+:\d\d left")
        # Wiped at the end: the last thing written is blanks between two carriage returns.
        self.assertRegex(text, r"\r +\r$")

    def test_a_narrow_terminal_shared_with_the_rows(self):
        import fcntl
        import pty
        import struct
        import termios
        import time
        import tty
        leader, follower = pty.openpty()
        # 30 columns, and no translation of line ends, so the bytes are those written.
        tty.setraw(follower)
        fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 30, 0, 0))
        started = time.monotonic()
        proc = subprocess.Popen([ARMAFIT] + self.args, stdout=follower, stderr=follower)
        os.close(follower)
        shown = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(leader)
        self.assertEqual(proc.wait(timeout=300), 0)
        seconds = time.monotonic() - started
        _, out, _ = run(self.args)
        rows = out.splitlines()
        text = shown.decode()
        lines = text.split("\n")
        self.assertEqual(lines[-1].strip(" \r"), "")
        # Each row on a line of its own: before it on that line only progress drawn and wiped.
        self.assertEqual([line.split("\r")[-1] for line in lines[:-1]], rows)
        drawn = []
        for line in lines:
            parts = line.split("\r")[:-1] if line is not lines[-1] else line.split("\r")
            for i, part in enumerate(parts):
                # Never wider than the terminal, so never wrapped.
                self.assertLessEqual(len(part), 30, repr(part))
                if part.strip():
                    self.assertRegex(part, r"^(armafit: )?\d+ / 90( keys(, \d+:\d\d left)?)? *$")
                    drawn.append(part)
                    # Wiped before anything else comes on its line.
                    self.assertTrue(any(not p.strip() and len(p) >= len(part.rstrip()) for p in parts[i + 1:]),
                                    repr(line))
        if seconds < 1.2:
            self.skipTest(f"the run took {seconds:.2f} s, too short for a progress line")
        self.assertTrue(drawn, "no progress line was drawn")


if __name__ == "__main__":
    ARMAFIT, DIRECT_FIT, SIMULATE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=1)
