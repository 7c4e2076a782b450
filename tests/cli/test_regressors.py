#!/usr/bin/env python3
"""Runs the built armafit tool with regressors (--xreg, --future) on one series and on many.

    test_regressors.py ARMAFIT [unittest arguments, e.g. a class name]

A key of a long-format file must get exactly the fit that its rows alone get with --column,
on any number of threads; a fault in a regressor names its column and line, and in a batch
stays its key's error row.
"""
import csv
import io
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest

ARMAFIT = None


def run(args):
    done = subprocess.run([ARMAFIT] + args, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def sales(seed, n, lift):
    """n weeks of sales around 100 with a lift on promotion weeks and AR(1) noise."""
    rng = random.Random(seed)
    rows, noise = [], 0.0
    for t in range(n):
        promo = 1 if rng.random() < 0.3 else 0
        noise = 0.5 * noise + rng.gauss(0.0, 2.0)
        rows.append((t + 1, round(100.0 + lift * promo + noise, 3), promo, rng.choice([0, 1, 2])))
    return rows


def write(directory, name, lines):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


KEYS = ["north", "south", "east"]


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        d = cls.tmp.name
        cls.rows = {key: sales(seed, n, lift)
                    for key, seed, n, lift in zip(KEYS, (1, 2, 3), (80, 64, 72), (8.0, -5.0, 3.0))}
        # The keys' rows interleaved, each key's in order.
        rng = random.Random(7)
        cursor = {key: 0 for key in KEYS}
        lines = ["store,week,sales,promo,price"]
        order = list(KEYS)
        while order:
            key = rng.choice(order) if all(cursor[k] for k in KEYS) else order[0]
            week, value, promo, price = cls.rows[key][cursor[key]]
            lines.append(f"{key},{week},{value},{promo},{price}")
            cursor[key] += 1
            if cursor[key] == len(cls.rows[key]):
                order.remove(key)
            elif cursor[key] == 1:
                order.append(order.pop(0))
        cls.long = write(d, "long.csv", lines)
        cls.alone = {key: write(d, f"{key}.csv", ["week,sales,promo,price"] +
                                [f"{w},{v},{p},{c}" for w, v, p, c in cls.rows[key]])
                     for key in KEYS}
        future = {"north": [(1, 0), (0, 1), (1, 2)], "south": [(0, 0), (0, 1), (1, 1)],
                  "east": [(1, 1), (1, 0), (0, 0)]}
        cls.future_long = write(d, "future.csv", ["store,promo,price"] +
                                [f"{key},{p},{c}" for key in KEYS for p, c in future[key]])
        cls.future_alone = {key: write(d, f"{key}-future.csv", ["promo,price"] +
                                       [f"{p},{c}" for p, c in future[key]])
                            for key in KEYS}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def table(self, name, lines):
        return write(self.tmp.name, name, lines)


class Errors(Fixture):
    """Each fault names its column and line, or the option at fault; exit status 2."""

    def test_faults(self):
        series = ["week,sales,promo"] + [f"{t},{100 + t % 3},{t % 2}" for t in range(1, 21)]
        good = self.table("good.csv", series)
        missing = self.table("missing.csv", series[:5] + ["5,102,NA"] + series[6:])
        text = self.table("text.csv", series[:8] + ["8,101,yes"] + series[9:])
        zero = self.table("zero.csv", ["week,sales,promo"] + [f"{t},{100 + t % 3},0" for t in range(1, 21)])
        future = self.table("future.csv", ["promo", "1", "0"])
        bad_future = self.table("bad-future.csv", ["promo", "1", "n/a"])
        cases = [
            ("missing value", [missing, "--xreg", "promo"],
             f'{missing}:6: column "promo": missing value "NA"'),
            ("empty field", [self.table("empty.csv", series[:3] + ["3,100,"] + series[4:]), "--xreg", "promo"],
             'empty.csv:4: column "promo": missing value'),
            ("not a number", [text, "--xreg", "promo"], f'{text}:9: column "promo": not a number: "yes"'),
            ("column absent", [good, "--xreg", "promo,discount"], f'{good}:1: no column "discount" in the header'),
            ("zero column", [zero, "--xreg", "promo"],
             f'{zero}: column "promo" is 0 at every observation: it has no coefficient to fit'),
            ("future disagrees", [good, "--xreg", "promo", "--future", future, "--forecast", "3"],
             f'--future "{future}" has 2 rows where --forecast asks for 3: give one row per step'),
            ("future value", [good, "--xreg", "promo", "--future", bad_future],
             f'{bad_future}:3: column "promo": not a number: "n/a"'),
            ("future without xreg", [good, "--future", future],
             "--future gives the future values of --xreg columns, which are not given"),
            ("forecast without future", [good, "--xreg", "promo", "--forecast", "2"],
             "--forecast with --xreg needs the regressors over the horizon: give --future FILE"),
            ("css", [good, "--xreg", "promo", "--method", "css"],
             "--method css cannot fit --xreg: regressors are fitted by the exact likelihood "
             "(--method ml or css-ml)"),
            ("series column", [good, "--xreg", "sales"], '--xreg: column "sales" is already the series (--column)'),
            ("model name", [good, "--xreg", "ar1"], '--xreg: "ar1" names a coefficient of the model: rename the column'),
            ("twice", [good, "--xreg", "promo,promo"], '--xreg: column "promo" is given twice'),
            ("standard input", ["-", "--xreg", "promo"],
             "--xreg reads the input a second time for its columns: give a file, not standard input"),
            ("backtest future", [good, "--xreg", "promo", "--backtest", "2", "--future", future],
             "--future gives the regressors after the last observation, which a backtest does not "
             "forecast: its origins take the file's own later rows"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                status, out, err = run(["--column", "sales"] + args)
                self.assertEqual((status, out), (2, ""), err)
                self.assertTrue(err.startswith("armafit: "), err)
                self.assertIn(message, err)
        # Where the series is a gap its regressors may be anything: the row is not at fault.
        gap = self.table("gap.csv", series[:5] + ["5,NA,NA"] + series[6:])
        status, out, err = run(["--column", "sales", "--xreg", "promo", gap])
        self.assertEqual(status, 0, err)
        self.assertIn("missing             1\n", out)

    def test_batch_faults_are_their_keys_rows(self):
        lines = ["store,sales,promo"]
        for t in range(30):
            lines.append(f"a,{100 + t % 4},{t % 2}")
            lines.append(f"b,{90 + t % 3},{'NA' if t == 9 else t % 2}")
            lines.append(f"c,{80 + t % 5},0")
            lines.append(f"d,{70 + t % 2},{t % 3}")
        path = self.table("keys.csv", lines)
        future = self.table("keys-future.csv", ["store,promo", "a,1", "a,0", "b,1", "b,0", "c,1", "c,1", "d,1"])
        status, out, err = run(["--by", "store", "--column", "sales", "--xreg", "promo", "--future", future,
                                "--forecast", "2", "--format", "csv", "--forecast-file", os.devnull, path])
        self.assertEqual(status, 3, err)
        errors = {row["key"]: row["error"] for row in csv.DictReader(io.StringIO(out))}
        self.assertEqual(errors, {
            "a": "",
            "b": f'{path}:39: column "promo": missing value "NA"',
            "c": f'{path}: column "promo" is 0 at every observation: it has no coefficient to fit',
            "d": "--future gives 1 row for --forecast 2",
        })
        for key in "bcd":
            self.assertIn(f'armafit: key "{key}": {errors[key]}\n', err)
        # A key that has no future rows is its own error too.
        short = self.table("short-future.csv", ["store,promo", "a,1", "a,0", "d,1", "d,0"])
        status, out, err = run(["--by", "store", "--column", "sales", "--xreg", "promo", "--future", short,
                                "--format", "jsonl", path])
        self.assertEqual(status, 3, err)
        rows = {row["key"]: row for row in map(json.loads, out.splitlines())}
        self.assertEqual(rows["a"].get("error"), None)
        self.assertEqual(rows["c"]["error"], errors["c"])
        self.assertEqual(rows["b"]["error"], errors["b"])
        self.assertNotIn("error", rows["d"])
        # A key of the future file that the input lacks stops the run.
        stray = self.table("stray-future.csv", ["store,promo", "a,1", "z,0"])
        status, out, err = run(["--by", "store", "--column", "sales", "--xreg", "promo", "--future", stray, path])
        self.assertEqual((status, out), (2, ""), err)
        self.assertEqual(err, f'armafit: {stray}:3: key "z" is not in the input\n')


class Batch(Fixture):
    """Each key with its own regressors is the key alone, the same bytes on any --jobs."""

    def test_keys_agree_with_each_alone(self):
        args = ["--ar", "1", "--xreg", "promo,price", "--mean"]
        outputs = set()
        for jobs in ("1", "2", "8"):
            status, out, err = run(["--by", "store", "--column", "sales", "--future", self.future_long,
                                    "--format", "jsonl", "--jobs", jobs] + args + [self.long])
            self.assertEqual(status, 0, err)
            outputs.add((out, err))
        self.assertEqual(len(outputs), 1)
        lines = [json.loads(line) for line in out.splitlines()]
        self.assertEqual([line["key"] for line in lines], KEYS)
        for line in lines:
            key = line.pop("key")
            line.pop("warnings")
            status, single, err = run(["--column", "sales", "--future", self.future_alone[key], "--json"]
                                      + args + [self.alone[key]])
            self.assertEqual(status, 0, err)
            alone = json.loads(single)
            self.assertEqual(line, alone, key)
            # Each key's own columns were fitted: the coefficients differ from key to key.
            self.assertEqual(list(alone["parameters"]), ["ar1", "mean", "promo", "price"])
        promo = {line["parameters"]["promo"] for line in lines}
        self.assertEqual(len(promo), len(KEYS))

    def test_csv_columns(self):
        status, out, err = run(["--by", "store", "--column", "sales", "--xreg", "promo", "--mean",
                                "--format", "csv", self.long])
        self.assertEqual(status, 0, err)
        rows = list(csv.DictReader(io.StringIO(out)))
        header = out.splitlines()[0].split(",")
        self.assertEqual(header[:7], ["key", "model", "p", "q", "n", "mean", "promo"])
        for row in rows:
            status, single, err = run(["--column", "sales", "--xreg", "promo", "--mean", "--json",
                                       self.alone[row["key"]]])
            self.assertEqual(status, 0, err)
            parameters = json.loads(single)["parameters"]
            self.assertEqual(float(row["promo"]), parameters["promo"], row["key"])
            self.assertEqual(float(row["mean"]), parameters["mean"], row["key"])


class Output(Fixture):
    """The regressors' rows: estimate, standard error and t, in the table and in JSON."""

    def test_json_and_table(self):
        path = self.alone["north"]
        status, out, err = run(["--column", "sales", "--xreg", "promo", "--mean", "--ar", "1", "--json", path])
        self.assertEqual(status, 0, err)
        fit = json.loads(out)
        names = ["ar1", "mean", "promo"]
        self.assertEqual(list(fit["parameters"]), names)
        self.assertEqual(list(fit["standard_errors"]), names)
        self.assertEqual(list(fit["t_values"]), names)
        for name in names:
            # t is one division of the two numbers printed, each to 17 digits: exact.
            self.assertEqual(fit["t_values"][name], fit["parameters"][name] / fit["standard_errors"][name])
        self.assertEqual(fit["method"], "ml")
        status, table, err = run(["--column", "sales", "--xreg", "promo", "--mean", "--ar", "1", path])
        self.assertEqual(status, 0, err)
        lines = table.splitlines()
        at = next(i for i, line in enumerate(lines) if line.split() == ["estimate", "std_error", "t"])
        for i, name in enumerate(names):
            cells = lines[at + 1 + i].split()
            self.assertEqual(cells[0], name)
            self.assertEqual([float(c) for c in cells[1:]],
                             [fit["parameters"][name], fit["standard_errors"][name], fit["t_values"][name]])


class Backtest(Fixture):
    """Each origin's regressors are the file's own rows: origin k is the tool run by hand on
    the first train_n rows with the next H as its future file."""

    def test_origins_by_hand(self):
        key = "south"
        rows = self.rows[key]
        args = ["--column", "sales", "--xreg", "promo", "--mean"]
        status, out, err = run(args + ["--backtest", "3", "--origins", "2", "--step", "2", "--json",
                                       self.alone[key]])
        self.assertEqual(status, 0, err)
        result = json.loads(out)
        self.assertEqual(len(result["origins"]), 2)
        for origin in result["origins"]:
            n = origin["train_n"]
            train = self.table("train.csv", ["week,sales,promo"] + [f"{w},{v},{p}" for w, v, p, _ in rows[:n]])
            future = self.table("train-future.csv", ["promo"] + [f"{p}" for _, _, p, _ in rows[n:n + 3]])
            status, single, err = run(args + ["--future", future, "--json", train])
            self.assertEqual(status, 0, err)
            alone = json.loads(single)
            self.assertEqual(origin["forecast"], alone["forecast"], n)
        # The batch's backtest is each key's.
        status, batch, err = run(["--by", "store", "--xreg", "promo", "--column", "sales", "--mean",
                                  "--backtest", "3", "--origins", "2", "--step", "2", "--format", "jsonl",
                                  self.long])
        self.assertEqual(status, 0, err)
        line = next(json.loads(l) for l in batch.splitlines() if json.loads(l).get("key") == key)
        self.assertEqual(line["pooled"], result["pooled"])


if __name__ == "__main__":
    ARMAFIT = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=1)
